// web_page.h - the live receiver's web page, served from the binary: plain
// HTML, CSS and JavaScript, no build step.
#pragma once

namespace rx::web {

extern const char kPageHtml[];
extern const char kPageCss[];
extern const char kPageJs[];
extern const char kFaviconSvg[];

}  // namespace rx::web

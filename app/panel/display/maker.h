// Who makes the product: the About box names the maker and links to its site, and the window caption ends
// with the site. Both come from the build configuration (the CMake cache variables QAV_MAKER_NAME and
// QAV_MAKER_SITE); where none is given they are empty and left out.
#pragma once

#include <QString>

namespace qav::panel {

struct Maker {
    QString name;
    QString site;  // as the operator sees it, without a scheme: "www.example.com"
};

// The maker this program was built for.
Maker BuiltMaker();

}  // namespace qav::panel

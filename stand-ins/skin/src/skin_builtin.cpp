/*
 * Returns the kit's built-in skin text as one included string literal.
 */
#include "skin_theme.h"

namespace skin {

const char* BuiltinSkinText() {
    return
#include "skin_builtin.inc"
        ;
}

}  // namespace skin

#include "zip_text.h"

#include <zip.h>

namespace dormal::detail {

std::string zipErrorText(int code) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    std::string why = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return why;
}

} // namespace dormal::detail

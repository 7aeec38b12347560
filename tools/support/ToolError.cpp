#include "tools/support/ToolError.h"

namespace {

std::string& activity() {
    static std::string text = "while starting";
    return text;
}

}  // namespace

void setActivity(const std::string& what) {
    try {
        activity() = what;
    } catch (...) {
        // Too little memory to say what: the last activity stands.
    }
}

const std::string& currentActivity() { return activity(); }

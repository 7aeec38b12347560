/*
 * Keeps the table that ties each check's name to its function. runValidator walks it in order,
 * matches --only against the names and lists them in its error message. A new check needs a
 * declaration and an entry here.
 */
#include "tools/validate/ValidatorCheck.h"

// Each check lives in its own file.
std::string runOpenCloseCheck(CheckContext& context);
std::string runProgramsCheck(CheckContext& context);
std::string runProcessingCheck(CheckContext& context);
std::string runAutomationCheck(CheckContext& context);
std::string runBadInputCheck(CheckContext& context);
std::string runStateCheck(CheckContext& context);
std::string runThreadsCheck(CheckContext& context);
std::string runRealtimeCheck(CheckContext& context);
std::string runDispatcherCheck(CheckContext& context);
std::string runEditorCheck(CheckContext& context);

const std::vector<ValidatorCheck>& validatorChecks() {
    // Built once and never changed, so runValidator may compare entry addresses and keep name
    // pointers.
    static const std::vector<ValidatorCheck> checks = {
        {"open-close", runOpenCloseCheck},  {"programs", runProgramsCheck},
        {"processing", runProcessingCheck}, {"automation", runAutomationCheck},
        {"bad-input", runBadInputCheck},    {"state", runStateCheck},
        {"threads", runThreadsCheck},       {"realtime", runRealtimeCheck},
        {"dispatcher", runDispatcherCheck}, {"editor", runEditorCheck},
    };
    return checks;
}

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ProgramRecord.h"
#include "lv2/ControlPorts.h"

// The presets' control values give back their programs' fields exactly, with one exception:
// the 0.05 threshold of programs 0 to 9 (-26.0206 dB) lies between two float steps of the dB
// control. Those programs have the gate off, where the threshold plays no part, and the
// presets' state carries the exact record anyway.
TEST(ControlPorts, FactoryProgramsMapToExactControlValues) {
    for (int32_t program = 0; program < ProgramRecord::factoryCount; ++program) {
        ProgramRecord p;
        p.loadFactoryProgram(program);
        for (int32_t k = 0; k < parameterCountTotal; ++k) {
            const bool known = k == paramThreshold && program < 10;
            EXPECT_EQ(controlValueIsExact(p, k), !known)
                << "program " << program << " parameter " << k << " value " << controlValueOf(p, k);
        }
        ProgramRecord viaControl(p);
        storeControlValue(viaControl, paramThreshold, controlValueOf(p, paramThreshold));
        EXPECT_NEAR(viaControl.gates[0].openThreshold, p.gates[0].openThreshold, 1e-8);
    }
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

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

// The controls read as the panel reads: every control's value, rounded as the panel rounds,
// is the first number of the parameter's text, for every factory program (Room Size the box's
// number, Wet/Dry the wet share), and the control's range is the panel's.
TEST(ControlPorts, ControlsHoldThePanelsNumbers) {
    for (int32_t program = 0; program < ProgramRecord::factoryCount; ++program) {
        ProgramRecord p;
        p.loadFactoryProgram(program);
        for (int32_t k : {paramPreDelay, paramRoomSize, paramDamping, paramSensitivity,
                          paramThreshold, paramFadeOut, paramStereoMix, paramWetDry}) {
            char text[parameterTextCapacity] = {};
            writeParameterText(p, k, text);
            EXPECT_EQ(roundHalfAway(controlValueOf(p, k)), std::atoi(text))
                << "program " << program << " " << parameterNameOf(k) << " text " << text;
        }
    }
    struct Range {
        int32_t parameter;
        float minimum, maximum;
    };
    for (const Range& r : {Range{paramRoomSize, 1.0f, 30.0f}, Range{paramWetDry, 0.0f, 100.0f},
                           Range{paramGate, 0.0f, 1.0f}}) {
        EXPECT_EQ(controlPort(r.parameter).minimum, r.minimum) << r.parameter;
        EXPECT_EQ(controlPort(r.parameter).maximum, r.maximum) << r.parameter;
    }
}

// Wet/Dry 0 is all dry and 100 all wet; Room Size 12 is the panel's "12"; the gate, a toggle,
// is on for any value above 0 and stores what the record's rule (on from 0.5) reads as on.
TEST(ControlPorts, NewScalesStoreWhatTheyShow) {
    struct Case {
        int32_t parameter;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {paramWetDry, 0.0f, "0-100"},      {paramWetDry, 100.0f, "100-0"},
        {paramWetDry, 70.0f, "70-30"},     {paramRoomSize, 12.0f, "12"},
        {paramRoomSize, 1.0f, "1"},        {paramRoomSize, 30.0f, "30"},
        {paramGate, 1.0f, "ON"},           {paramGate, 0.49f, "ON"},
        {paramGate, 1e-30f, "ON"},         {paramGate, 0.0f, "OFF"},
        {paramGate, -0.0f, "OFF"},         {paramGate, -1.0f, "OFF"},
        {paramGate, std::nanf(""), "OFF"},
    };
    for (const Case& c : cases) {
        ProgramRecord p;
        storeControlValue(p, c.parameter, c.value);
        char text[parameterTextCapacity] = {};
        writeParameterText(p, c.parameter, text);
        EXPECT_STREQ(text, c.text) << parameterNameOf(c.parameter) << " " << c.value;
    }
    ProgramRecord p;
    storeControlValue(p, paramWetDry, 0.0f);
    EXPECT_EQ(p.wetDry, 1.0f);  // the record's all dry
    storeControlValue(p, paramRoomSize, 30.0f);
    EXPECT_EQ(p.roomSize, roomSizeMaximum);
}

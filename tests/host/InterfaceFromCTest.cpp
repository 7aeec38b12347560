// A C host sees the same record and the same numbers as the plug-in's C++ code.
#include <gtest/gtest.h>

#include <cstddef>

#include "host/EffectOpcode.h"
#include "host/HostRequest.h"
#include "host/PluginDescriptor.h"

// Compares the descriptor record's size, five field offsets and four interface numbers, as
// compiled from C, with what the C++ compiler gets from the same headers. The functions are
// declared extern "C" so that the linker finds their C definitions; an integer argument selects
// the offset or number.
extern "C" size_t descriptorSizeInC(void);
extern "C" size_t descriptorOffsetInC(int field);
extern "C" int32_t interfaceNumberInC(int which);

TEST(InterfaceFromC, LayoutAndNumbersMatchTheCppView) {
    EXPECT_EQ(descriptorSizeInC(), sizeof(PluginDescriptor));
    EXPECT_EQ(descriptorOffsetInC(0), offsetof(PluginDescriptor, dispatchEntry));
    EXPECT_EQ(descriptorOffsetInC(1), offsetof(PluginDescriptor, propertyFlags));
    EXPECT_EQ(descriptorOffsetInC(2), offsetof(PluginDescriptor, effectObject));
    EXPECT_EQ(descriptorOffsetInC(3), offsetof(PluginDescriptor, processReplaceEntry));
    EXPECT_EQ(descriptorOffsetInC(4), offsetof(PluginDescriptor, reservedTail));
    EXPECT_EQ(interfaceNumberInC(0), opInterfaceVersion);
    EXPECT_EQ(interfaceNumberInC(1), reqEditEnd);
    // The C side returns codeSignature, so this also ties that constant to the four characters.
    EXPECT_EQ(interfaceNumberInC(2), fourCharCode("KelP"));
    EXPECT_EQ(interfaceNumberInC(3), static_cast<int32_t>(flagChunks));
}

// The built plug-in as a host sees it: its exports, main and the descriptor record.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/EffectOpcode.h"
#include "host/HostRequest.h"
#include "tests/support/ExportedNames.h"
#include "tests/testhost/TestHost.h"

// The whole list is compared, so a second exported name fails the test just as a missing main
// does; the listing is printed to show which names were found.
TEST(PluginModule, ExportsOnlyMain) {
    std::string listing;
    EXPECT_EQ(exportedNames(LRM_NM_TOOL, LRM_PLUGIN_PATH, &listing),
              std::vector<std::string>{"main"})
        << listing;
}

TEST(PluginModule, MainAsksTheVersionWithANullDescriptorFirst) {
    TestHost host;
    ASSERT_TRUE(host.loaded()) << host.loadError();
    ASSERT_NE(host.open(), nullptr);
    // The requests are read only after open has returned, so the list covers everything main asked
    // while creating the effect. The assertion below must stop an empty list before the first
    // element is read.
    const std::vector<RecordedRequest> requests = host.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].descriptor, nullptr);
    EXPECT_EQ(requests[0].request, reqVersion);
    EXPECT_EQ(requests[0].index, 0);
    EXPECT_EQ(requests[0].value, 0);
    EXPECT_EQ(requests[0].pointer, nullptr);
    EXPECT_EQ(requests[0].opt, 0.0f);
    // Exactly one version request is allowed over the whole of open, so asking again after the
    // record exists would fail here.
    EXPECT_EQ(host.requestsOf(reqVersion).size(), 1u);
    // Every later request names the effect's own record.
    for (size_t i = 1; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].descriptor, host.descriptor());
}

TEST(PluginModule, HostThatAnswersZeroToTheVersionGetsNull) {
    TestHost host;
    ASSERT_TRUE(host.loaded()) << host.loadError();
    // The answer has to be set before open, because main asks for the version during that call.
    host.setAnswer(reqVersion, 0);
    EXPECT_EQ(host.open(), nullptr);
    // Nothing was created: the version request stays the only request.
    ASSERT_EQ(host.requests().size(), 1u);
    EXPECT_EQ(host.requests()[0].request, reqVersion);
}

TEST(PluginModule, DescriptorHoldsTheFixedFields) {
    TestHost host;
    ASSERT_TRUE(host.loaded()) << host.loadError();
    PluginDescriptor* d = host.open();
    // Fatal, unlike the checks that follow, since each of them reads through this pointer.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->signature, fourCharCode("KelP"));
    EXPECT_NE(d->dispatchEntry, nullptr);
    EXPECT_NE(d->processAddEntry, nullptr);
    EXPECT_NE(d->processReplaceEntry, nullptr);
    EXPECT_NE(d->changeParameterEntry, nullptr);
    EXPECT_NE(d->parameterValueEntry, nullptr);
    EXPECT_NE(d->effectObject, nullptr);
    EXPECT_EQ(d->sparePointer, nullptr);
    EXPECT_EQ(d->reservedWord1, 0);
    EXPECT_EQ(d->reservedWord2, 0);
    EXPECT_EQ(d->hostValue1, 0);
    EXPECT_EQ(d->hostValue2, 0);
    EXPECT_EQ(d->hostValue3, 0);
    EXPECT_EQ(d->scaleFactor, 1.0f);
    EXPECT_EQ(d->effectVersion, 1);
    // Sized from the field itself, so the comparison still covers the whole tail if its length
    // changes.
    const uint8_t zeros[sizeof d->reservedTail] = {};
    EXPECT_EQ(std::memcmp(d->reservedTail, zeros, sizeof zeros), 0);
    // The entries live in the plug-in, not in the host.
    Dl_info info{};
    // dladdr returns zero on failure, hence the check against 0. On success dli_fbase is the load
    // address of the module holding the function, which must match the library the host opened.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(d->dispatchEntry), &info), 0);
    EXPECT_EQ(info.dli_fbase, host.libraryBase());
}

TEST(PluginModule, IdentifiesItselfAndItsInterfaceVersion) {
    TestHost host;
    ASSERT_TRUE(host.loaded()) << host.loadError();
    ASSERT_NE(host.open(), nullptr);
    // The arguments 3, 4 and 5.0f are arbitrary: the answer must not depend on them, and the last
    // test gets the same number with the defaults.
    EXPECT_EQ(host.dispatch(opIdentify, 3, 4, nullptr, 5.0f), 0x4E764566);
    EXPECT_EQ(host.dispatch(opInterfaceVersion), 2200);
    EXPECT_EQ(host.dispatch(1000), 0);
}

TEST(PluginModule, CloseAnswersOne) {
    TestHost host;
    ASSERT_TRUE(host.loaded()) << host.loadError();
    ASSERT_NE(host.open(), nullptr);
    EXPECT_EQ(host.close(), 1);
    // The host drops its record on close, so a descriptor pointer kept from open must not be used
    // afterwards.
    EXPECT_EQ(host.descriptor(), nullptr);
}

TEST(PluginModule, InstancesAreIndependentAndKeepTheirOwnRequests) {
    TestHost first;
    TestHost second;
    ASSERT_TRUE(first.loaded() && second.loaded()) << first.loadError();
    first.setAnswer(reqSampleRate, 48000);
    PluginDescriptor* a = first.open();
    PluginDescriptor* b = second.open();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(a->effectObject, b->effectObject);
    // Opening already recorded requests on both hosts, the version request at least, so without
    // clearing them the check that the second host heard nothing would fail.
    first.clearRequests();
    second.clearRequests();
    // Switching one effect on reaches only its own host.
    first.dispatch(opActivation, 0, 1);
    for (const RecordedRequest& r : first.requests()) EXPECT_EQ(r.descriptor, a);
    EXPECT_TRUE(second.requests().empty());
    EXPECT_EQ(first.close(), 1);
    // Asked after the first effect has closed, to show that closing one instance leaves the other
    // working.
    EXPECT_EQ(second.dispatch(opIdentify), 0x4E764566);
}

#include <gtest/gtest.h>

#include "../../formats/vst2/Vst2Instances.h"

#include <vector>

namespace
{
Vst2::VstIntPtr VSTCALLBACK firstHost (Vst2::AEffect*, Vst2::VstInt32, Vst2::VstInt32, Vst2::VstIntPtr, void*, float) { return 1; }
Vst2::VstIntPtr VSTCALLBACK secondHost (Vst2::AEffect*, Vst2::VstInt32, Vst2::VstInt32, Vst2::VstIntPtr, void*, float) { return 2; }
} // namespace

// The entry point's list of instances, beyond one block of slots: each instance keeps its own
// host until it closes, a closed one is found no more, and an instance that later takes a
// closed one's address gets its own host, not the old one's.
TEST (Vst2Instances, KeepsEachInstancesHostUntilItClosesForAnyNumberOfInstances)
{
    Vst2Instances instances;
    std::vector<Vst2::AEffect> effects (300);
    std::vector<Vst2Instance*> listed;

    for (size_t i = 0; i < effects.size(); ++i)
    {
        listed.push_back (instances.add (&effects[i], i % 2 == 0 ? &firstHost : &secondHost));
        ASSERT_NE (listed.back(), nullptr);
    }

    EXPECT_EQ (instances.size(), 300);

    for (size_t i = 0; i < effects.size(); i += 2)
        instances.remove (*listed[i]);

    EXPECT_EQ (instances.size(), 150);

    for (size_t i = 0; i < effects.size(); ++i)
    {
        auto* found = instances.find (&effects[i]);

        if (i % 2 == 0)
            EXPECT_EQ (found, nullptr) << i;
        else if (found == nullptr)
            ADD_FAILURE() << i << " is not found";
        else
            EXPECT_EQ (found->host.load(), &secondHost) << i;
    }

    // Closed addresses come back for instances of the other host.
    for (size_t i = 0; i < effects.size(); i += 2)
        ASSERT_NE (instances.add (&effects[i], &secondHost), nullptr);

    EXPECT_EQ (instances.size(), 300);

    for (auto& effect : effects)
        EXPECT_EQ (instances.find (&effect)->host.load(), &secondHost);

    EXPECT_EQ (instances.find (nullptr), nullptr);
}

/*
 * Drives the plug-in library as a host would. The constructor starts the shared module, and
 * createInstance registers the plug-in when it is first needed, then makes and initialises
 * instances through the recorded parameters factory. The destructor releases every remaining
 * instance before checking canUnloadNow and shutting the module down. Instance pairs one
 * parameters object with its RecordingInstanceHost and turns values, chunks and audio blocks into
 * the library's calls.
 */
#include "AaxTestHost.h"

#include <gtest/gtest.h>

AaxTestHost::AaxTestHost()
    : module (AaxTestModule::get())
{
    // With no module, AaxTestModule::get has already failed the test, and every call through
    // module is skipped.
    if (module != nullptr)
    {
        EXPECT_EQ (module->startup (nullptr), kvAaxOk);
    }
}

AaxTestHost::~AaxTestHost()
{
    // releaseInstance erases the instance it is given, so releasing the back each time empties the
    // list; this happens before shutdown so no instance outlives the module session.
    while (! instances.empty())
        releaseInstance (*instances.back());

    if (module != nullptr)
    {
        EXPECT_EQ (module->canUnloadNow (nullptr), 0);
        EXPECT_EQ (module->shutdown (nullptr), kvAaxOk);
    }
}

KvAaxResult AaxTestHost::registerPlugin()
{
    if (module == nullptr)
        return kvAaxErrorUnexpected;

    return module->registerPlugin (&description, &definition);
}

const RecordingDescriptionHost::Effect* AaxTestHost::effect() const
{
    // Only the first recorded effect is used.
    return description.effects.empty() ? nullptr : description.effects.front().second;
}

AaxTestHost::Instance& AaxTestHost::createInstance (int32_t stemFormat, double sampleRate)
{
    // Registration happens once, when nothing has been recorded yet; later instances reuse the
    // factory already recorded.
    if (effect() == nullptr)
    {
        EXPECT_EQ (registerPlugin(), kvAaxOk);
    }

    // Kept behind a unique_ptr so the returned reference stays valid as more instances are added.
    instances.push_back (std::make_unique<Instance>());
    auto& instance = *instances.back();
    // Input and output are given the same stem, so only matching in-out layouts are created here.
    instance.host.inputStem = instance.host.outputStem = stemFormat;
    instance.host.rate = sampleRate;

    if (effect() != nullptr && effect()->createParameters != nullptr)
        instance.parameters = effect()->createParameters();

    if (instance.parameters != nullptr)
        EXPECT_EQ (instance.parameters->initialise (&instance.host), kvAaxOk);
    else
        ADD_FAILURE() << "no parameters object";

    return instance;
}

void AaxTestHost::releaseInstance (Instance& instance)
{
    // An instance this host does not hold is ignored.
    for (auto it = instances.begin(); it != instances.end(); ++it)
    {
        if (it->get() == &instance)
        {
            if (instance.parameters != nullptr)
            {
                instance.parameters->uninitialise();
                instance.parameters->release();
            }

            instances.erase (it);
            return;
        }
    }
}

double AaxTestHost::Instance::value (const std::string& id) const
{
    // The -1.0 starting value is returned whenever getValue does not write the result.
    double result = -1.0;
    EXPECT_EQ (parameters->getValue (id.c_str(), &result), kvAaxOk) << id;
    return result;
}

KvAaxResult AaxTestHost::Instance::set (const std::string& id, double normalisedValue)
{
    return parameters->setValue (id.c_str(), normalisedValue);
}

std::vector<uint8_t> AaxTestHost::Instance::chunk (uint32_t chunkId) const
{
    uint32_t size = 0;
    EXPECT_EQ (parameters->chunkSize (chunkId, &size), kvAaxOk);
    // Sized 16 bytes beyond the reported size and pre-filled; readChunk must report writing
    // exactly size bytes, and the vector is then cut to what was written.
    std::vector<uint8_t> bytes (size + 16, 0xAB);
    uint32_t written = 0;
    EXPECT_EQ (parameters->readChunk (chunkId, bytes.data(), (uint32_t) bytes.size(), &written), kvAaxOk);
    EXPECT_EQ (written, size);
    bytes.resize (written);
    return bytes;
}

KvAaxResult AaxTestHost::Instance::process (std::vector<std::vector<float>>& channels, const std::vector<float>* sideChain)
{
    const auto numSamples = channels.empty() ? 0 : channels.front().size();
    // Outputs are separate zeroed buffers, so the plug-in never reads and writes the same memory
    // here, and the caller's channels are replaced only on success, leaving them unchanged when a
    // block is refused.
    std::vector<std::vector<float>> outputs (channels.size(), std::vector<float> (numSamples, 0.0f));
    std::vector<const float*> inputPointers;
    std::vector<float*> outputPointers;

    for (size_t channel = 0; channel < channels.size(); ++channel)
    {
        inputPointers.push_back (channels[channel].data());
        outputPointers.push_back (outputs[channel].data());
    }

    const KvAaxAudioBlock block { inputPointers.data(),
                                  outputPointers.data(),
                                  (int32_t) channels.size(),
                                  sideChain != nullptr ? sideChain->data() : nullptr,
                                  (int32_t) numSamples };
    const auto result = parameters->process (&block);

    if (result == kvAaxOk)
        channels = outputs;

    return result;
}

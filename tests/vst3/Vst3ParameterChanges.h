#pragma once

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <utility>
#include <vector>

/**
    The parameter changes a host hands the plug-in with one processing block: one point per
    changed parameter, at the block's first sample. Lives on the host's stack for the
    duration of one process call, so it counts no references.
*/
class Vst3ParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    explicit Vst3ParameterChanges (const std::vector<std::pair<Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue>>& changes);

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void**) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID&, Steinberg::int32& index) override;

private:
    /** One parameter's single point. */
    class Queue final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        Queue (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue);

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void**) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index,
                                                Steinberg::int32& sampleOffset,
                                                Steinberg::Vst::ParamValue&) override;
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override;

    private:
        Steinberg::Vst::ParamID id;
        Steinberg::Vst::ParamValue value;
    };

    std::vector<Queue> queues;
};

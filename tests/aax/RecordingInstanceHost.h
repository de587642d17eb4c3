#pragma once

#include "KalvorenAaxInterface.h"

#include <map>
#include <string>
#include <vector>

/** The host's side of one instance: what it tells the plug-in and what it is told back. */
class RecordingInstanceHost final : public KvAaxInstanceHost
{
public:
    double sampleRate() const override { return rate; }
    int32_t inputStemFormat() const override { return inputStem; }
    int32_t outputStemFormat() const override { return outputStem; }
    bool isOffline() const override { return offline; }

    void parameterValueChanged (const char* parameterId, double normalisedValue) override;
    void parameterGestureBegan (const char* parameterId) override;
    void parameterGestureEnded (const char* parameterId) override;
    void latencyChanged (int32_t samples) override;

    double rate = 48000.0;
    int32_t inputStem = kvAaxStemStereo;
    int32_t outputStem = kvAaxStemStereo;
    bool offline = false;

    /** The host's view of each parameter, as the plug-in last reported it. */
    std::map<std::string, double> reportedValues;
    std::vector<std::string> reportOrder;
    std::vector<std::string> gestures;
    std::vector<int32_t> latencyReports;
};

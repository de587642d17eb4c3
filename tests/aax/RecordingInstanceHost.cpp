/*
 * Records each callback the plug-in makes on its instance host: the last value reported per
 * parameter id, the order of every report, gesture begin and end lines, and each latency report.
 */
#include "RecordingInstanceHost.h"

void RecordingInstanceHost::parameterValueChanged (const char* parameterId, double normalisedValue)
{
    reportedValues[parameterId] = normalisedValue;
    reportOrder.emplace_back (parameterId);
}

void RecordingInstanceHost::parameterGestureBegan (const char* parameterId) { gestures.push_back (std::string ("begin ") + parameterId); }

void RecordingInstanceHost::parameterGestureEnded (const char* parameterId) { gestures.push_back (std::string ("end ") + parameterId); }

void RecordingInstanceHost::latencyChanged (int32_t samples) { latencyReports.push_back (samples); }

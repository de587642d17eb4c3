// The interface ids the VST3 test host and the SDK's MemoryStream use, defined once for
// the test program (the plug-in defines its own).
#define INIT_CLASS_IID
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

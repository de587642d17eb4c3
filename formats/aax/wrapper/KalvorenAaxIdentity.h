/*
 * Compile-time constants built from the build's JucePlugin_ macros and a few fixed flags. The
 * name, manufacturer and codes become what hosts record for projects and presets, so changing
 * effectIdentifier, manufacturerId or productId would break saved work.
 */
#pragma once

#include "KalvorenAaxInterface.h"

/** The fixed identity of the AAX deliverable; hosts store projects and presets against it. */
namespace KalvorenAaxIdentity
{
constexpr const char* name = JucePlugin_Name;
constexpr const char* description = JucePlugin_Desc;
constexpr const char* manufacturerName = JucePlugin_Manufacturer;
constexpr const char* effectIdentifier = "com.varne-audio.Kalvoren";
constexpr uint32_t versionCode = JucePlugin_VersionCode;
constexpr int32_t manufacturerId = (int32_t) JucePlugin_ManufacturerCode;
constexpr int32_t productId = (int32_t) JucePlugin_PluginCode;
constexpr uint32_t category = kvAaxCategoryDynamics;
constexpr bool canBypass = true;
constexpr bool describesOfflineVariant = true;
constexpr bool supportsMultiMono = true;

// The master bypass ID and name sit here beside the plug-in identity rather than in the processor.
constexpr const char* masterBypassId = "MasterBypassID";
constexpr const char* masterBypassName = "Master Bypass";
} // namespace KalvorenAaxIdentity

// Writes the bundle's metadata from the parameter table and the port layout, so the control
// ports' names, ranges, defaults and units are the ones the code itself uses.
//   kalvoren-lv2-turtle <bundle folder> <plug-in binary's file name>
#include "Lv2Layout.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// The vocabulary prefixes each written file starts with, so the short names used below resolve in
// every file on its own.
const char* const prefixes = "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                             "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
                             "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                             "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                             "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                             "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                             "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
                             "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                             "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n\n";

/** A number as Turtle reads it back exactly: always with a decimal point. */
std::string number (double value)
{
    // Nine significant digits bring a float back exactly; 1 prints as 1 and becomes 1.0, 0.5 stays
    // 0.5, and 1e-10 keeps its exponent untouched.
    char text[64];
    std::snprintf (text, sizeof (text), "%.9g", value);
    std::string result = text;

    if (result.find_first_of (".eE") == std::string::npos)
        result += ".0";

    return result;
}

// Only dB and % map to LV2 units; any other unit, empty included, gives empty, which control()
// writes as a toggled port.
std::string unitOf (const ParameterInfo& info)
{
    if (std::strcmp (info.unit, "dB") == 0)
        return "units:db";

    if (std::strcmp (info.unit, "%") == 0)
        return "units:pc";

    return {};
}

// Groups are named under the plug-in's own URI, so the stereo and mono plug-ins each get their own
// input, side-chain and output groups.
std::string group (const Lv2Layout& layout, const char* symbol) { return std::string ("<") + layout.uri + ":" + symbol + ">"; }

// A single channel is the centre; with more, channel 0 is left and every other channel right.
const char* designation (uint32_t channel, uint32_t channels)
{
    if (channels == 1)
        return "pg:center";

    return channel == 0 ? "pg:left" : "pg:right";
}

// Writes each port as one blank node of the plug-in's lv2:port list, numbering them in the order
// they are written; that order has to match Lv2Layout's port indices, so writePlugin calls it in
// exactly that order.
class PortWriter
{
public:
    explicit PortWriter (std::ostream& s)
        : out (s)
    {
    }

    void audio (bool input,
                const std::string& symbol,
                const std::string& name,
                const std::string& groupUri,
                const char* role,
                bool sideChain)
    {
        open (input ? "lv2:InputPort" : "lv2:OutputPort", "lv2:AudioPort", symbol, name);
        out << "        pg:group " << groupUri << " ;\n";
        out << "        lv2:designation " << role << " ;\n";

        // Side-chain ports are also marked optional to connect, matching the instance, which
        // treats an unconnected input as silence.
        if (sideChain)
            out << "        lv2:portProperty lv2:isSideChain, lv2:connectionOptional ;\n";

        close();
    }

    void control (const ParameterInfo& info)
    {
        open ("lv2:InputPort", "lv2:ControlPort", info.id, info.name);
        // The range is the port values of the processor's 0 and 1, and the default the port value
        // of the parameter's default, all through the same toPort the instance uses, so metadata
        // and running code agree.
        const auto minimum = Lv2Layout::toPort (info, 0.0), maximum = Lv2Layout::toPort (info, 1.0);
        out << "        lv2:default " << number (Lv2Layout::toPort (info, info.defaultValue)) << " ;\n";
        out << "        lv2:minimum " << number (minimum) << " ;\n";
        out << "        lv2:maximum " << number (maximum) << " ;\n";

        if (const auto unit = unitOf (info); ! unit.empty())
            out << "        units:unit " << unit << " ;\n";
        else
            out << "        lv2:portProperty lv2:toggled ;\n";

        close();
    }

    /** An output the host may leave unconnected. */
    void output (const std::string& symbol, const std::string& name, const std::string& properties, double maximum, const char* role)
    {
        open ("lv2:OutputPort", "lv2:ControlPort", symbol, name);
        // The maximum is written as a whole number, as these ports are integer; the minimum is
        // always 0.
        out << "        lv2:minimum 0 ;\n        lv2:maximum " << (int) maximum << " ;\n";
        out << "        lv2:portProperty " << properties << ", lv2:connectionOptional ;\n";

        if (role != nullptr)
            out << "        lv2:designation " << role << " ;\n";

        close();
    }

    // Ends the plug-in's statement after the last port.
    void finish() { out << " .\n"; }

private:
    void open (const char* direction, const char* type, const std::string& symbol, const std::string& name)
    {
        // The first port opens the list and each later one is appended after a comma, so all ports
        // form one object list.
        out << (index == 0 ? "    lv2:port [\n" : " , [\n");
        out << "        a " << direction << ", " << type << " ;\n";
        // The index advances with each port written.
        out << "        lv2:index " << index++ << " ;\n";
        out << "        lv2:symbol \"" << symbol << "\" ;\n";
        out << "        lv2:name \"" << name << "\" ;\n";
    }

    void close() { out << "    ]"; }

    std::ostream& out;
    uint32_t index = 0;
};

// Writes the three port groups, then the plug-in, then its ports; the plug-in's last property ends
// in a semicolon so the port list that follows continues the same subject.
void writePlugin (std::ostream& out, const Lv2Layout& layout)
{
    const auto mainGroup = group (layout, "input_group_1");
    const auto sideChainGroup = group (layout, "input_group_2");
    const auto outputGroup = group (layout, "output_group_1");
    // The side-chain group is always stereo, as it always has two channels; the main groups follow
    // the layout.
    const auto* groupType = layout.mainChannels == 1 ? "pg:MonoGroup" : "pg:StereoGroup";

    out << mainGroup << "\n    a " << groupType << ", pg:InputGroup ;\n    lv2:name \"Input\" ;\n    lv2:symbol \"input_group_1\" .\n\n";
    out << sideChainGroup << "\n    a pg:StereoGroup, pg:InputGroup ;\n    lv2:name \"Sidechain\" ;\n    lv2:symbol \"input_group_2\" ;\n"
        << "    pg:sideChainOf " << mainGroup << " .\n\n";
    out << outputGroup << "\n    a " << groupType << ", pg:OutputGroup ;\n    lv2:name \"Output\" ;\n    lv2:symbol \"output_group_1\" ;\n"
        << "    pg:source " << mainGroup << " .\n\n";

    out << "<" << layout.uri << ">\n"
        << "    a lv2:Plugin, lv2:DynamicsPlugin ;\n"
        << "    doap:name \"" << layout.name << "\" ;\n"
        << "    doap:maintainer [\n        a foaf:Person ;\n        foaf:name \"" << KALVOREN_COMPANY << "\" ;\n"
        << "        foaf:homepage <" << KALVOREN_WEBSITE << "> ;\n    ] ;\n"
        << "    lv2:minorVersion " << KALVOREN_VERSION_MINOR << " ;\n"
        << "    lv2:microVersion " << KALVOREN_VERSION_MICRO << " ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable, urid:map, opts:options, bufsz:boundedBlockLength ;\n"
        << "    opts:supportedOption bufsz:maxBlockLength, bufsz:nominalBlockLength ;\n"
        << "    lv2:extensionData state:interface ;\n"
        << "    ui:ui <" << Lv2Identity::editorUri << "> ;\n"
        << "    pg:mainInput " << mainGroup << " ;\n"
        << "    pg:mainOutput " << outputGroup << " ;\n";

    PortWriter ports { out };
    // Input symbols count on through the side-chain: in stereo audio_in_1 and 2 are main and 3 and
    // 4 side-chain; in mono audio_in_1 is main and 2 and 3 side-chain.
    int inputNumber = 1;

    for (uint32_t channel = 0; channel < layout.mainChannels; ++channel)
        ports.audio (true,
                     "audio_in_" + std::to_string (inputNumber++),
                     layout.mainChannels == 1 ? "Input" : (channel == 0 ? "Input Left" : "Input Right"),
                     mainGroup,
                     designation (channel, layout.mainChannels),
                     false);

    for (uint32_t channel = 0; channel < Lv2Layout::sideChainChannels; ++channel)
        ports.audio (true,
                     "audio_in_" + std::to_string (inputNumber++),
                     channel == 0 ? "Sidechain Left" : "Sidechain Right",
                     sideChainGroup,
                     designation (channel, Lv2Layout::sideChainChannels),
                     true);

    for (uint32_t channel = 0; channel < layout.mainChannels; ++channel)
        ports.audio (false,
                     "audio_out_" + std::to_string (channel + 1),
                     layout.mainChannels == 1 ? "Output" : (channel == 0 ? "Output Left" : "Output Right"),
                     outputGroup,
                     designation (channel, layout.mainChannels),
                     false);

    // Control symbols are the parameter ids, in Lv2Layout::controls order, as the instance maps
    // its control ports.
    for (const auto* info : Lv2Layout::controls)
        ports.control (*info);

    // Latency and then the two meters, in the order latencyPort and firstMeter give.
    ports.output ("latency", "Latency", "lv2:reportsLatency, lv2:integer, pprops:notOnGUI", 0.0, "lv2:latency");
    ports.output ("meter_left", "Meter Left", "lv2:integer", 11.0, nullptr);
    ports.output ("meter_right", "Meter Right", "lv2:integer", 11.0, nullptr);
    ports.finish();
    out << "\n";
}

/** The URI the earlier builds gave the stereo plug-in's "Default" preset, so sessions that
    name it still find it; the mono plug-in's follows the same pattern. */
std::string defaultPreset (const Lv2Layout& layout) { return std::string (layout.uri) + ":preset1"; }

// Returns false when the temporary file cannot be written or flushed, or when the rename fails.
bool write (const std::string& path, const std::string& text)
{
    // Written beside the file, then moved over it, so no reader sees half a file.
    const auto partial = path + ".partial";
    {
        std::ofstream file (partial, std::ios::binary);
        file << text;

        // A stream that failed to open also fails here, so nothing is renamed.
        if (! file.flush())
            return false;
    }
    return std::rename (partial.c_str(), path.c_str()) == 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 for wrong usage, 1 for a file that cannot be written, 0 when all four are
    // written.
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <bundle folder> <plug-in binary's file name>\n", argv[0]);
        return 2;
    }

    const std::string bundle = argv[1], binary = argv[2];
    // All four texts are built in memory first, so no file is touched until every one is complete.
    std::ostringstream manifest, dsp, ui, presets;

    manifest << prefixes;

    // Both plug-ins share one binary and one dsp.ttl; the editor and the presets each get their
    // own entries.
    for (const auto* layout : Lv2Identity::layouts)
        manifest << "<" << layout->uri << ">\n    a lv2:Plugin ;\n    lv2:binary <" << binary << "> ;\n    rdfs:seeAlso <dsp.ttl> .\n\n";

    manifest << "<" << Lv2Identity::editorUri << ">\n    a ui:X11UI ;\n    ui:binary <" << binary << "> ;\n    rdfs:seeAlso <ui.ttl> .\n\n";

    // Each layout's Default preset is announced here and described in presets.ttl.
    for (const auto* layout : Lv2Identity::layouts)
        manifest << "<" << defaultPreset (*layout) << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << layout->uri << "> ;\n"
                 << "    rdfs:label \"Default\" ;\n    rdfs:seeAlso <presets.ttl> .\n\n";

    dsp << prefixes;

    for (const auto* layout : Lv2Identity::layouts)
        writePlugin (dsp, *layout);

    // The idle interface is required because the editor runs JUCE's event loop from the host's
    // idle calls; the other features are optional.
    ui << prefixes << "<" << Lv2Identity::editorUri << ">\n"
       << "    a ui:X11UI ;\n"
       << "    lv2:requiredFeature ui:idleInterface ;\n"
       << "    lv2:optionalFeature ui:parent, ui:resize, ui:touch, ui:noUserResize, urid:map, opts:options ;\n"
       << "    opts:supportedOption ui:scaleFactor ;\n"
       << "    lv2:extensionData ui:idleInterface, ui:resize ;\n";

    // Every control and meter port reaches the editor as it changes.
    for (const auto* layout : Lv2Identity::layouts)
        for (auto port = layout->firstControl(); port < layout->portCount(); ++port)
            if (port != layout->latencyPort())
                ui << "    ui:portNotification [\n        ui:plugin <" << layout->uri << "> ;\n        lv2:symbol \""
                   << (port < layout->latencyPort() ? Lv2Layout::controls[port - layout->firstControl()]->id
                                                    : (port == layout->firstMeter() ? "meter_left" : "meter_right"))
                   << "\" ;\n        ui:protocol ui:floatProtocol\n    ] ;\n";

    // Ends the editor's statement after the notifications of both layouts, seven for each: five
    // controls and two meters, latency skipped; the meter symbols match those writePlugin gives.
    ui << "    .\n";

    presets << prefixes;

    for (const auto* layout : Lv2Identity::layouts)
    {
        // Each Default preset sets every control port to its parameter's default, the same number
        // written as the port's lv2:default.
        presets << "<" << defaultPreset (*layout) << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << layout->uri << "> ;\n"
                << "    rdfs:label \"Default\" ;\n";

        for (size_t k = 0; k < Lv2Layout::controls.size(); ++k)
        {
            const auto& info = *Lv2Layout::controls[k];
            // The first port opens the list and the rest follow after commas, as in PortWriter.
            presets << (k == 0 ? "    lv2:port [\n" : " , [\n") << "        lv2:symbol \"" << info.id << "\" ;\n"
                    << "        pset:value " << number (Lv2Layout::toPort (info, info.defaultValue)) << "\n    ]";
        }

        presets << " .\n\n";
    }

    // Written in this order; a failure stops at that file, leaving any earlier ones already
    // replaced.
    for (const auto& [name, text] : { std::pair { "manifest.ttl", manifest.str() },
                                      std::pair { "dsp.ttl", dsp.str() },
                                      std::pair { "ui.ttl", ui.str() },
                                      std::pair { "presets.ttl", presets.str() } })
    {
        if (! write (bundle + "/" + name, text))
        {
            std::fprintf (stderr, "%s: cannot write %s/%s\n", argv[0], bundle.c_str(), name);
            return 1;
        }
    }

    return 0;
}

# Run after JUCE's helper has written the bundle's .ttl files (cmake -DBUNDLE=<dir> -P ...).
# JUCE writes the maker's e-mail address even when there is none, as `foaf:mbox <>`, which
# lv2info and hosts resolve to the bundle's own dsp.ttl; and it labels each preset with the
# program name, which Kalvoren leaves empty for VST2 hosts, so LV2 hosts showed a blank entry.
file(READ "${BUNDLE}/dsp.ttl" dsp)
string(REGEX REPLACE "\t*foaf:mbox <> ;\n" "" dsp "${dsp}")
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

file(READ "${BUNDLE}/manifest.ttl" manifest)
string(REPLACE "rdfs:label \"\" ;" "rdfs:label \"Default\" ;" manifest "${manifest}")
file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")

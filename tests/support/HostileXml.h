#pragma once

#include "SavedStateEnvelope.h"

/**
    Saved states that a host, a project or a downloaded preset may carry and that the plug-in
    must refuse like any other bad block: each declares entities, holds a processing
    instruction or refers to an entity XML does not predefine. Each would otherwise set Level
    to 0.75, so a block wrongly accepted shows in the values.
*/
namespace HostileXml
{
struct Case
{
    const char* description;
    const char* text;
};

inline const Case savedStates[] = {
    { "an entity defined by itself", "<!DOCTYPE r [<!ENTITY a \"&a;\">]><MYPLUGINSETTINGS dbMain=\"&a;\"/>" },
    { "a declared entity used as a value", "<!DOCTYPE r [<!ENTITY a \"0.75\">]><MYPLUGINSETTINGS dbMain=\"&a;\"/>" },
    { "entities nested four deep",
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"0.75\"><!ENTITY b \"&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;\">]>"
      "<MYPLUGINSETTINGS dbMain=\"&d;\"/>" },
    { "an entity from an external file", "<!DOCTYPE r SYSTEM \"/etc/hostname\"><MYPLUGINSETTINGS dbMain=\"0.75\" dbSense=\"&a;\"/>" },
    { "a document type without entities",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE MYPLUGINSETTINGS><MYPLUGINSETTINGS dbMain=\"0.75\"/>" },
    { "a declaration after a comment", "<!-- saved --><!DOCTYPE r [<!ENTITY a \"0.75\">]><MYPLUGINSETTINGS dbMain=\"&a;\"/>" },
    { "a processing instruction", "<?xml version=\"1.0\"?> <?php echo 1; ?> <MYPLUGINSETTINGS dbMain=\"0.75\"/>" },
    { "a style sheet instruction in place of the declaration", "<?xml-stylesheet href=\"s.xsl\"?><MYPLUGINSETTINGS dbMain=\"0.75\"/>" },
    { "an undeclared entity", "<MYPLUGINSETTINGS dbMain=\"0.75\" dbSense=\"&a;\"/>" },
};
} // namespace HostileXml

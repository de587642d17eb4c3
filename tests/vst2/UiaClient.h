#pragma once

#include <string>
#include <vector>

/**
    A small UI Automation client: it asks Windows' automation core (uiautomationcore.dll) for
    the element tree of a window, as a screen reader does, through the core's documented
    flat client functions. It reads each element's name, control type and help text.
*/
namespace UiaClient
{
/** UI Automation's control type identifiers for the types the tests meet. */
enum ControlType : int
{
    button = 50000,
    checkBox = 50002,
    progressBar = 50012,
    slider = 50015,
    text = 50020,
    custom = 50025,
    group = 50026,
    window = 50032,
    pane = 50033
};

struct Element
{
    std::wstring name;
    int controlType = 0;
    std::wstring helpText;
    std::vector<Element> children;
};

/** The element tree of a window, read from the core; error says why it could not be. */
struct Tree
{
    Element root;
    std::string error;
};

/** Reads the tree under a window, at most `depth` levels down. */
Tree read (void* hwnd, int depth = 4);

/** The tree as indented lines "name [type]", for reports. */
std::wstring describe (const Element&, int indent = 0);

/** The first element in the tree, searched depth-first, with a child of this name; null if none. */
const Element* findParentOf (const Element&, const std::wstring& childName);
} // namespace UiaClient

// KalvorenUiaTreeReader WINDOW
//
// A small UI Automation client: it reads the element tree under a window of another process
// the way a screen reader does, from a process of its own, through the automation core's
// documented flat client functions (uiautomationcore.dll). For each element it prints one line:
// two spaces of indent per level, the control type, a tab, the name, a tab, the help text (UTF-8).
// WINDOW is the window handle as a number. Exit status 0 when the tree was read, 1 when the
// core could not read it (the reason on stderr), 2 for a bad command line.

#include <windows.h>

#include <oleauto.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace
{
// The flat client functions and their structures, as Microsoft documents them. mingw-w64's
// uiautomationcoreapi.h declares only the provider side, so they are declared here and looked
// up when the program starts.
using Node = struct NodeTag*;

enum class ConditionKind : int
{
    alwaysTrue = 0
};

struct Condition
{
    ConditionKind kind;
};

enum class Scope : int
{
    element = 1
};

enum class ElementMode : int
{
    full = 1
};

struct CacheRequest
{
    Condition* viewCondition;
    Scope scope;
    PROPERTYID* properties;
    int propertyCount;
    PATTERNID* patterns;
    int patternCount;
    ElementMode mode;
};

using NodeFromHandle = HRESULT (WINAPI*) (HWND, Node*);
using GetPropertyValue = HRESULT (WINAPI*) (Node, PROPERTYID, VARIANT*);
using Navigate = HRESULT (WINAPI*) (Node, NavigateDirection, Condition*, CacheRequest*, SAFEARRAY**, BSTR*);
using NodeFromVariant = HRESULT (WINAPI*) (VARIANT*, Node*);
using NodeRelease = BOOL (WINAPI*) (Node);

// How deep and how many elements it reads at most, so a provider whose navigation loops ends.
constexpr int maximumDepth = 8;
constexpr int maximumElements = 500;

// The control types' programmatic names in the order of their identifiers, from 50000 on.
constexpr const char* controlTypeNames[] = { "Button",      "Calendar",    "CheckBox",  "ComboBox",     "Edit",     "Hyperlink",
                                             "Image",       "ListItem",    "List",      "Menu",         "MenuBar",  "MenuItem",
                                             "ProgressBar", "RadioButton", "ScrollBar", "Slider",       "Spinner",  "StatusBar",
                                             "Tab",         "TabItem",     "Text",      "ToolBar",      "ToolTip",  "Tree",
                                             "TreeItem",    "Custom",      "Group",     "Thumb",        "DataGrid", "DataItem",
                                             "Document",    "SplitButton", "Window",    "Pane",         "Header",   "HeaderItem",
                                             "Table",       "TitleBar",    "Separator", "SemanticZoom", "AppBar" };
constexpr int firstControlType = 50000;

std::string controlTypeName (int id)
{
    const auto index = id - firstControlType;

    if (index >= 0 && index < (int) std::size (controlTypeNames))
        return controlTypeNames[index];

    return std::to_string (id);
}

std::string utf8 (const std::wstring& text)
{
    const auto size = WideCharToMultiByte (CP_UTF8, 0, text.data(), (int) text.size(), nullptr, 0, nullptr, nullptr);
    std::string result ((size_t) size, '\0');
    WideCharToMultiByte (CP_UTF8, 0, text.data(), (int) text.size(), result.data(), size, nullptr, nullptr);
    return result;
}

class AutomationCore
{
public:
    AutomationCore()
        : module (LoadLibraryW (L"uiautomationcore.dll"))
    {
        if (module == nullptr)
            return;

        nodeFromHandle = (NodeFromHandle) (void*) GetProcAddress (module, "UiaNodeFromHandle");
        getPropertyValue = (GetPropertyValue) (void*) GetProcAddress (module, "UiaGetPropertyValue");
        navigate = (Navigate) (void*) GetProcAddress (module, "UiaNavigate");
        nodeFromVariant = (NodeFromVariant) (void*) GetProcAddress (module, "UiaHUiaNodeFromVariant");
        nodeRelease = (NodeRelease) (void*) GetProcAddress (module, "UiaNodeRelease");
    }

    ~AutomationCore()
    {
        if (module != nullptr)
            FreeLibrary (module);
    }

    AutomationCore (const AutomationCore&) = delete;
    AutomationCore& operator= (const AutomationCore&) = delete;

    bool available() const { return nodeFromHandle && getPropertyValue && navigate && nodeFromVariant && nodeRelease; }

    /** The element of a window, or null with the core's answer in result; the caller releases it. */
    Node windowNode (HWND window, HRESULT& result) const
    {
        Node node = nullptr;
        result = nodeFromHandle (window, &node);
        return SUCCEEDED (result) ? node : nullptr;
    }

    void release (Node node) const { nodeRelease (node); }

    /** Prints an element and, depth first, the elements under it; answers how many it printed. */
    int print (Node node, int depth, int budget) const
    {
        std::printf ("%s%s\t%s\t%s\n",
                     std::string ((size_t) depth * 2, ' ').c_str(),
                     controlTypeName (intProperty (node, UIA_ControlTypePropertyId)).c_str(),
                     utf8 (stringProperty (node, UIA_NamePropertyId)).c_str(),
                     utf8 (stringProperty (node, UIA_HelpTextPropertyId)).c_str());
        std::fflush (stdout);
        int printed = 1;

        if (depth >= maximumDepth)
            return printed;

        for (Node child = step (node, NavigateDirection_FirstChild); child != nullptr && printed < budget;)
        {
            printed += print (child, depth + 1, budget - printed);
            Node next = step (child, NavigateDirection_NextSibling);
            nodeRelease (child);
            child = next;
        }

        return printed;
    }

private:
    std::wstring stringProperty (Node node, PROPERTYID id) const
    {
        VARIANT value;
        VariantInit (&value);
        std::wstring result;

        if (SUCCEEDED (getPropertyValue (node, id, &value)) && value.vt == VT_BSTR && value.bstrVal != nullptr)
            result = value.bstrVal;

        VariantClear (&value);
        return result;
    }

    int intProperty (Node node, PROPERTYID id) const
    {
        VARIANT value;
        VariantInit (&value);
        int result = 0;

        if (SUCCEEDED (getPropertyValue (node, id, &value)) && value.vt == VT_I4)
            result = (int) value.lVal;

        VariantClear (&value);
        return result;
    }

    /** The next element in a direction, or null; the caller releases it. */
    Node step (Node from, NavigateDirection direction) const
    {
        Condition all { ConditionKind::alwaysTrue };
        CacheRequest request { &all, Scope::element, nullptr, 0, nullptr, 0, ElementMode::full };
        SAFEARRAY* data = nullptr;
        BSTR structure = nullptr;
        Node found = nullptr;

        if (SUCCEEDED (navigate (from, direction, &all, &request, &data, &structure)) && data != nullptr)
        {
            // The answer is a table of cached values whose first cell holds the element itself.
            LONG at[2] = { 0, 0 };
            VARIANT cell;
            VariantInit (&cell);

            if (SUCCEEDED (SafeArrayGetElement (data, at, &cell)))
                nodeFromVariant (&cell, &found);

            VariantClear (&cell);
        }

        if (data != nullptr)
            SafeArrayDestroy (data);

        SysFreeString (structure);
        return found;
    }

    HMODULE module;
    NodeFromHandle nodeFromHandle = nullptr;
    GetPropertyValue getPropertyValue = nullptr;
    Navigate navigate = nullptr;
    NodeFromVariant nodeFromVariant = nullptr;
    NodeRelease nodeRelease = nullptr;
};

int readTree (HWND window)
{
    const AutomationCore core;

    if (! core.available())
    {
        std::fprintf (stderr, "uiautomationcore.dll lacks the client functions\n");
        return 1;
    }

    HRESULT result = S_OK;
    const Node root = core.windowNode (window, result);

    if (root == nullptr)
    {
        std::fprintf (stderr, "UiaNodeFromHandle found no element for the window (0x%08lx)\n", (unsigned long) result);
        return 1;
    }

    core.print (root, 0, maximumElements);
    core.release (root);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    char* end = nullptr;
    const auto handle = argc == 2 ? std::strtoull (argv[1], &end, 0) : 0;

    if (handle == 0 || *end != '\0' || ! IsWindow ((HWND) (UINT_PTR) handle))
    {
        std::fprintf (stderr, "usage: KalvorenUiaTreeReader WINDOW (the handle of an existing window, as a number)\n");
        return 2;
    }

    CoInitializeEx (nullptr, COINIT_MULTITHREADED);
    const auto status = readTree ((HWND) (UINT_PTR) handle);
    CoUninitialize();
    return status;
}

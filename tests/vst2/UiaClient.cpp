/*
 * Reads a window's UI Automation element tree by loading uiautomationcore.dll at run time and
 * calling its flat client functions through pointers looked up by name. Core holds the library
 * handle for its lifetime. UiaClient::read gets a root node from the window handle, and Core::read
 * walks it depth-first with step, copying name, control type and help text into Element values and
 * releasing each node once its subtree is read. describe and findParentOf work only on that copied
 * tree and make no further calls into the core. A failure comes back as Tree::error, not as an
 * exception.
 */
#include "UiaClient.h"

#include <windows.h>

#include <oleauto.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>

// The flat client functions and their structures, as Microsoft documents them for
// uiautomationcoreapi.h. mingw-w64's own copy of that header declares only the provider side
// (and does not compile as C++), so the client side is declared here and looked up at run time.
namespace
{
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

// The core reads these fields through the pointer passed to navigate, so their order and types set
// the layout it sees.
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

class Core
{
public:
    // If the library fails to load, every function pointer stays null and available() reports
    // false.
    Core()
        : module (LoadLibraryW (L"uiautomationcore.dll"))
    {
        if (module == nullptr)
            return;

        // Each lookup can fail on its own and leave its pointer null; available() checks all five
        // before any is called.
        nodeFromHandle = (NodeFromHandle) (void*) GetProcAddress (module, "UiaNodeFromHandle");
        getPropertyValue = (GetPropertyValue) (void*) GetProcAddress (module, "UiaGetPropertyValue");
        navigate = (Navigate) (void*) GetProcAddress (module, "UiaNavigate");
        nodeFromVariant = (NodeFromVariant) (void*) GetProcAddress (module, "UiaHUiaNodeFromVariant");
        nodeRelease = (NodeRelease) (void*) GetProcAddress (module, "UiaNodeRelease");
    }

    // The function pointers are no longer valid after this, so nodes from this Core must be
    // released first; UiaClient::read releases its root before core goes out of scope.
    ~Core()
    {
        if (module != nullptr)
            FreeLibrary (module);
    }

    bool available() const { return nodeFromHandle && getPropertyValue && navigate && nodeFromVariant && nodeRelease; }

    std::wstring stringProperty (Node node, PROPERTYID id) const
    {
        // A null BSTR, a failed call or a non-string property all give an empty string.
        return property<std::wstring> (node, id, VT_BSTR, [] (const VARIANT& v)
                                       { return v.bstrVal != nullptr ? std::wstring (v.bstrVal) : std::wstring(); });
    }

    int intProperty (Node node, PROPERTYID id) const
    {
        // A missing or non-integer control type reads as 0, which typeName shows as "other".
        return property<int> (node, id, VT_I4, [] (const VARIANT& v)
                              { return (int) v.lVal; });
    }

    /** A property of a node, read out of its VARIANT when it has the expected type; else empty. */
    template <typename Value, typename Read>
    Value property (Node node, PROPERTYID id, VARTYPE type, Read read) const
    {
        VARIANT value;
        // The VARIANT is initialised first so that VariantClear below is valid even when
        // getPropertyValue fails and leaves it untouched.
        VariantInit (&value);
        Value result {};

        if (SUCCEEDED (getPropertyValue (node, id, &value)) && value.vt == type)
            result = read (value);

        // The read lambda has already copied the value, so clearing here frees the BSTR without
        // leaving result dangling.
        VariantClear (&value);
        return result;
    }

    /** The next node in a direction, or null; the caller releases it. */
    Node step (Node from, NavigateDirection direction) const
    {
        Condition all { ConditionKind::alwaysTrue };
        // The view condition matches every node, and the request asks for no cached properties or
        // patterns; only the node itself is wanted from the reply.
        CacheRequest request { &all, Scope::element, nullptr, 0, nullptr, 0, ElementMode::full };
        SAFEARRAY* data = nullptr;
        BSTR structure = nullptr;
        Node found = nullptr;

        if (SUCCEEDED (navigate (from, direction, &all, &request, &data, &structure)) && data != nullptr)
        {
            // The first cell of the answer holds the node itself.
            LONG at[2] = { 0, 0 };
            VARIANT cell;
            VariantInit (&cell);

            if (SUCCEEDED (SafeArrayGetElement (data, at, &cell)))
                nodeFromVariant (&cell, &found);

            VariantClear (&cell);
        }

        if (data != nullptr)
            SafeArrayDestroy (data);

        // Runs even when navigate failed, because SysFreeString accepts a null BSTR.
        SysFreeString (structure);
        return found;
    }

    UiaClient::Element read (Node node, int depth) const
    {
        UiaClient::Element element;
        element.name = stringProperty (node, UIA_NamePropertyId);
        element.controlType = intProperty (node, UIA_ControlTypePropertyId);
        element.helpText = stringProperty (node, UIA_HelpTextPropertyId);

        // Depth counts down one per level. With the default depth of 4 the root is read at 4, its
        // children at 3, and so on, so nodes read at 0 keep no children.
        if (depth <= 0)
            return element;

        for (Node child = step (node, NavigateDirection_FirstChild); child != nullptr;)
        {
            element.children.push_back (read (child, depth - 1));
            // The next sibling is fetched before the child is released, because step needs a live
            // node to navigate from.
            Node next = step (child, NavigateDirection_NextSibling);
            nodeRelease (child);
            child = next;
        }

        return element;
    }

    // Public so that UiaClient::read can get the root node and release it.
    NodeFromHandle nodeFromHandle = nullptr;
    NodeRelease nodeRelease = nullptr;

private:
    HMODULE module;
    GetPropertyValue getPropertyValue = nullptr;
    Navigate navigate = nullptr;
    NodeFromVariant nodeFromVariant = nullptr;
};

const wchar_t* typeName (int controlType)
{
    const struct
    {
        int type;
        const wchar_t* name;
    } names[] = { { UiaClient::button, L"button" }, { UiaClient::checkBox, L"check box" }, { UiaClient::progressBar, L"progress bar" }, { UiaClient::slider, L"slider" }, { UiaClient::text, L"text" }, { UiaClient::custom, L"custom" }, { UiaClient::group, L"group" }, { UiaClient::window, L"window" }, { UiaClient::pane, L"pane" } };

    // A linear search over the nine known types; any other value gives "other".
    for (const auto& entry : names)
        if (entry.type == controlType)
            return entry.name;

    return L"other";
}
} // namespace

namespace UiaClient
{
Tree read (void* hwnd, int depth)
{
    const Core core;

    if (! core.available())
        return { {}, "uiautomationcore.dll lacks the client functions" };

    Node root = nullptr;
    const HRESULT result = core.nodeFromHandle ((HWND) hwnd, &root);

    if (FAILED (result) || root == nullptr)
        return { {}, "UiaNodeFromHandle failed: " + std::to_string ((long) result) };

    // The tree is copied out in full before the root is released.
    Tree tree { core.read (root, depth), {} };
    core.nodeRelease (root);
    return tree;
}

std::wstring describe (const Element& element, int indent)
{
    // Two spaces per level, so a child at indent 1 reads as two spaces, the quoted name and its
    // type in brackets.
    auto text = std::wstring ((size_t) indent * 2, L' ') + L"\"" + element.name + L"\" [" + typeName (element.controlType) + L"]\n";

    for (const auto& child : element.children)
        text += describe (child, indent + 1);

    return text;
}

const Element* findParentOf (const Element& element, const std::wstring& childName)
{
    // All direct children are checked before any subtree, so this element wins over its
    // descendants. Among subtrees, the first in child order to find a match wins. The element's
    // own name is never compared.
    for (const auto& child : element.children)
        if (child.name == childName)
            return &element;

    for (const auto& child : element.children)
        if (auto* found = findParentOf (child, childName))
            return found;

    return nullptr;
}
} // namespace UiaClient

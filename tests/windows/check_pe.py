"""Checks a Windows deliverable's PE image: x64 DLL named as expected in its export directory,
the expected exports and nothing more, imports from system DLLs only, and the version resource
users see in Explorer, which is the same in every module.

    check_pe.py <module> <name in the export directory> <export> [<export>...]
"""

import sys

import pefile

SYSTEM_DLLS = {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "d2d1.dll",
    "d3d11.dll", "dwmapi.dll", "dwrite.dll", "dxgi.dll", "gdi32.dll", "imm32.dll",
    "iphlpapi.dll", "kernel32.dll", "msvcrt.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll",
    "opengl32.dll", "rpcrt4.dll", "secur32.dll", "setupapi.dll", "shcore.dll", "shell32.dll",
    "shlwapi.dll", "user32.dll", "uxtheme.dll", "version.dll", "winhttp.dll", "wininet.dll",
    "winmm.dll", "ws2_32.dll", "wsock32.dll",
}

EXPECTED_STRINGS = {
    "CompanyName": "VARNE-AUDIO",
    "FileDescription": "Kalvoren",
    "FileVersion": "1.1.0",
    "ProductName": "Kalvoren",
    "ProductVersion": "1.1.0",
}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def version_strings(pe):
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                for key, value in table.entries.items():
                    strings[key.decode()] = value.decode()
    return strings


def main():
    path, module_name, exports = sys.argv[1], sys.argv[2], set(sys.argv[3:])
    pe = pefile.PE(path)

    check(pe.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"], "x86-64 machine")
    check(pe.OPTIONAL_HEADER.Magic == 0x20B, "PE32+ image")
    check(pe.is_dll(), "a DLL")

    export_directory = getattr(pe, "DIRECTORY_ENTRY_EXPORT")
    check(export_directory.name.decode() == module_name, f"export directory names the module {module_name}")
    exported = {symbol.name.decode() for symbol in export_directory.symbols if symbol.name}
    check(exported == exports, f"exports are {sorted(exports)}, got {sorted(exported)}")

    imported = {entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}
    foreign = sorted(dll for dll in imported if dll not in SYSTEM_DLLS and not dll.startswith("api-ms-win-"))
    check(not foreign, f"imports only system DLLs, also imports {foreign}")

    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    check(fixed is not None, "fixed version info present")
    if fixed is not None:
        check((fixed.FileVersionMS, fixed.FileVersionLS) == (0x00010001, 0), "file version 1.1.0.0")
        check((fixed.ProductVersionMS, fixed.ProductVersionLS) == (0, 0), "product version 0.0.0.0")

    strings = version_strings(pe)
    check(strings == EXPECTED_STRINGS, f"version strings are {EXPECTED_STRINGS}, got {strings}")

    for failure in failures:
        print(f"FAILED: {path}: {failure}", file=sys.stderr)
    if not failures:
        print(f"{path}: PE image checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

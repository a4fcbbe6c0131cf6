#!/usr/bin/env python3
"""Fails when code outside a back-end folder uses SDL.

SDL and its satellite libraries (SDL_ttf, SDL_image, SDL_mixer) are reached only from back-end
folders, folders named `sdl` (engine/platform/sdl/, engine/render/sdl/, ...). Every C and C++
file of the engine, the skeleton runtime, the game, the host back ends and the tools is read;
outside those folders it may neither include an SDL header nor name an SDL, SDL_ttf, SDL_image or
SDL_mixer function, type or constant (comments and string literals do not count, so a call
reached through a back end's header is caught too).

Not checked: app/ (the desktop program, which picks and starts the back ends), tests/ and bench/
(they drive the real SDL parts on purpose).

usage: check-sdl-boundary.py [source-dir]     check the tree (default: this script's tree)
       check-sdl-boundary.py --self-test      show that the check finds what it must
"""
import pathlib
import re
import sys
import tempfile

CHECKED = ["engine", "skeleton", "Classes", "host", "tools"]
BACKEND_FOLDER = "sdl"
SUFFIXES = {".h", ".hpp", ".hh", ".c", ".cc", ".cpp", ".cxx", ".mm", ".inl"}

INCLUDE_RE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*[<"]((?:SDL2/)?SDL(?:_\w+)?\.h)[>"]', re.M)
NAME_RE = re.compile(r"\b(?:SDL|TTF|IMG|Mix)_\w+")
TOKEN_RE = re.compile(
    r'//[^\n]*'                          # line comment
    r'|/\*.*?\*/'                        # block comment
    r'|R"([^()\\ \t\n]{0,16})\(.*?\)\1"'  # raw string literal
    r'|"(?:\\.|[^"\\\n])*"'              # string literal
    r"|'(?:\\.|[^'\\\n])*'",             # character literal
    re.S)


def blank(text, keep_strings):
    """The text with comments (and unless keep_strings, literals) replaced by spaces, lines kept."""
    def repl(m):
        tok = m.group(0)
        if keep_strings and not tok.startswith("/"):
            return tok
        return re.sub(r"[^\n]", " ", tok)
    return TOKEN_RE.sub(repl, text)


def problems_in(path, rel):
    text = path.read_text(errors="replace")
    found = []
    code_with_strings = blank(text, keep_strings=True)
    for m in INCLUDE_RE.finditer(code_with_strings):
        line = code_with_strings.count("\n", 0, m.start()) + 1
        found.append(f"{rel}:{line}: includes <{m.group(1)}> outside a back-end folder")
    code = blank(text, keep_strings=False)
    for i, line_text in enumerate(code.splitlines(), 1):
        if line_text.lstrip().startswith("#") and "include" in line_text:
            continue  # reported above
        names = sorted(set(NAME_RE.findall(line_text)))
        if names:
            found.append(f"{rel}:{i}: uses {', '.join(names)} outside a back-end folder")
    return found


def check(root):
    root = pathlib.Path(root)
    problems = []
    for top in CHECKED:
        base = root / top
        files = [p for p in sorted(base.rglob("*")) if p.is_file() and p.suffix in SUFFIXES]
        if not files:
            # A folder that vanished or moved would otherwise pass unseen.
            problems.append(f"{top}/: no C or C++ files found (update CHECKED in {pathlib.Path(__file__).name})")
            continue
        for p in files:
            rel = p.relative_to(root)
            if BACKEND_FOLDER in rel.parts[:-1]:
                continue
            problems.extend(problems_in(p, rel))
    return problems


def self_test():
    cases = {
        # path: expected to be reported
        "engine/scene/Bad.cpp": ("#include <SDL.h>\nint f() { return 0; }\n", True),
        "engine/scene/BadTtf.h": ('#include "SDL_ttf.h"\n', True),
        "engine/render/BadNested.cpp": ("#  include <SDL2/SDL_image.h>\n", True),
        "engine/audio/Transitive.cpp": ('#include "engine/audio/sdl/X.h"\nvoid g() { Mix_HaltMusic(); }\n', True),
        "Classes/gui/Typed.h": ("typedef struct _TTF_Font TTF_Font;\n", True),
        "engine/render/sdl/Backend.cpp": ("#include <SDL.h>\nvoid h() { SDL_Quit(); }\n", False),
        "engine/scene/text/sdl/Font.cpp": ("#include <SDL_ttf.h>\n", False),
        "engine/audio/Comments.h": ('// Back end: SDL_mixer (<SDL_mixer.h>)\n/* SDL_Init */\n'
                                    'const char* k = "SDL_AUDIODRIVER";\n', False),
        "skeleton/Ok.cpp": ("int x;\n", False),
        "host/Ok.cpp": ("int y;\n", False),
        "tools/Ok.cpp": ("int z;\n", False),
    }
    with tempfile.TemporaryDirectory() as tmp:
        for rel, (text, _) in cases.items():
            p = pathlib.Path(tmp) / rel
            p.parent.mkdir(parents=True, exist_ok=True)
            p.write_text(text)
        reported = {line.split(":", 1)[0] for line in check(tmp)}
    failures = []
    for rel, (_, expected) in cases.items():
        if (rel in reported) != expected:
            failures.append(f"{rel}: {'not reported' if expected else 'reported'}, expected the opposite")
    with tempfile.TemporaryDirectory() as tmp:
        if not check(tmp):
            failures.append("an empty tree passed; missing folders must fail")
    return failures


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        failures = self_test()
        if failures:
            print("check-sdl-boundary self-test failed:\n  " + "\n  ".join(failures))
            return 1
        print("check-sdl-boundary self-test: ok")
        return 0
    root = sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    problems = check(root)
    if problems:
        print("SDL used outside the back-end folders (move it behind an interface with its back end "
              "in an sdl/ folder):\n  " + "\n  ".join(problems))
        return 1
    print("check-sdl-boundary: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""What the tests of the installed scripts share: the build directory they
are given, or status 77 (skipped) when a file or command they need is missing."""
import os
import shutil
import sys


def build_directory(paths, commands):
    missing = [path for path in paths if not os.path.exists(path)] + \
              [command for command in commands if shutil.which(command) is None]
    if missing:
        print(f"skipped: {', '.join(missing)} missing")
        sys.exit(77)
    return sys.argv[1]

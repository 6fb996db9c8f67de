"""python3 -m korvane batch ...: the korvane-batch command."""

import sys

USAGE = "usage: python3 -m korvane batch [options]   (python3 -m korvane batch --help)"


def main(argv=None) -> int:
    argv = list(sys.argv[1:] if argv is None else argv)
    if not argv or argv[0] != "batch":
        print(USAGE, file=sys.stderr)
        return 2
    from korvane.batch import main as batch_main

    return batch_main(argv[1:])


if __name__ == "__main__":
    sys.exit(main())

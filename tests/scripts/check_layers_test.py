#!/usr/bin/env python3
"""The floor check (scripts/check-layers) on small trees made for each case."""

import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check-layers')

MAP = textwrap.dedent('''\
    library base lib/base lib/base/README.md
    floor low low things
        Low         the lowest
    floor mid middle things
        Mid         in between
        Mid/Seams   the seams
    library top lib/top lib/top/README.md uses base
    floor high high things
        High        on top
    seam Mid/Seams/Hook.h high SetHook
    ''')

README = '# r\n\n<!-- floors: generated from layers.map by scripts/check-layers --write-readme -->\n<!-- /floors -->\n'


class CheckLayersTest(unittest.TestCase):
    def make_tree(self, files, layer_map=MAP):
        root = tempfile.mkdtemp(prefix='layers-')
        self.addCleanup(shutil.rmtree, root, True)
        with open(os.path.join(root, 'layers.map'), 'w') as f:
            f.write(layer_map)
        base = {
            'lib/base/README.md': README,
            'lib/top/README.md': README,
            'lib/base/Low/Low.h': '#pragma once\n',
            'lib/base/Mid/Mid.h': '#pragma once\n#include "Low/Low.h"\n',
            'lib/base/Mid/Seams/Hook.h': '#pragma once\nvoid SetHook(void (*)());\n',
            'lib/base/Mid/Seams/Hook.cpp': '#include "Mid/Seams/Hook.h"\nvoid SetHook(void (*)()) {}\n',
            'lib/top/High/High.cpp': '#include "Mid/Mid.h"\n#include "Mid/Seams/Hook.h"\nvoid f() { SetHook(0); }\n',
        }
        base.update(files)
        for path, text in base.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w') as f:
                f.write(text)
        subprocess.run([sys.executable, SCRIPT, '--root', root, '--write-readme'], capture_output=True, check=False)
        return root

    def check(self, root):
        done = subprocess.run([sys.executable, SCRIPT, '--root', root], capture_output=True, text=True, check=False)
        return done.returncode, done.stdout + done.stderr

    def test_a_tree_that_keeps_its_floors_passes(self):
        code, out = self.check(self.make_tree({}))
        self.assertEqual(code, 0, out)
        self.assertIn('no include runs up a floor', out)

    def test_refusals(self):
        cases = [
            ('a header that includes a higher floor',
             {'lib/base/Low/Bad.h': '#pragma once\n#include "Mid/Mid.h"\n'},
             'lib/base/Low/Bad.h:2: includes "Mid/Mid.h" (floor mid) from floor low'),
            ('a source that includes a higher floor by a relative path',
             {'lib/base/Low/Bad.cpp': '#include "../Mid/Mid.h"\n'},
             'lib/base/Low/Bad.cpp:1: includes "../Mid/Mid.h" (floor mid) from floor low'),
            ('a library that includes one it does not stand on',
             {'lib/base/Mid/Up.cpp': '#include "High/High.h"\n', 'lib/top/High/High.h': '#pragma once\n'},
             'of top, which base does not stand on'),
            ('a folder with no floor',
             {'lib/base/Stray/Stray.h': '#pragma once\n'},
             'lib/base/Stray/Stray.h: its folder has no floor'),
            ('a seam setter called from a floor that does not install it',
             {'lib/base/Mid/Install.cpp': '#include "Mid/Seams/Hook.h"\nvoid g() { SetHook(0); }\n'},
             'calls SetHook of seam Mid/Seams/Hook.h, which floor high installs (this is floor mid)'),
            ('a header among the seams without a seam line',
             {'lib/base/Mid/Seams/Other.h': '#pragma once\nvoid SetOther(void (*)());\n'},
             'lib/base/Mid/Seams/Other.h: a header among the seams without a seam line'),
            ('a seam line whose header declares no such setter',
             {'lib/base/Mid/Seams/Hook.h': '#pragma once\nvoid SetHooks(void (*)());\n',
              'lib/base/Mid/Seams/Hook.cpp': '#include "Mid/Seams/Hook.h"\n',
              'lib/top/High/High.cpp': '#include "Mid/Seams/Hook.h"\n'},
             'seam Mid/Seams/Hook.h declares no SetHook'),
        ]
        for what, files, message in cases:
            with self.subTest(what):
                code, out = self.check(self.make_tree(files))
                self.assertEqual(code, 1, out)
                self.assertIn(message, out)

    def test_a_map_entry_without_a_folder_is_refused(self):
        code, out = self.check(self.make_tree({}, MAP.replace('    Mid/Seams   the seams\n',
                                                              '    Mid/Seams   the seams\n    Gone    moved\n')))
        self.assertEqual(code, 1, out)
        self.assertIn('Gone (floor mid) names no folder with sources', out)

    def test_a_readme_table_that_drifted_from_the_map_is_refused(self):
        root = self.make_tree({})
        readme = os.path.join(root, 'lib/base/README.md')
        with open(readme) as f:
            text = f.read()
        with open(readme, 'w') as f:
            f.write(text.replace('the lowest', 'something else'))
        code, out = self.check(root)
        self.assertEqual(code, 1, out)
        self.assertIn('lib/base/README.md: the floor table differs from layers.map', out)

    def test_a_source_beside_the_seams_and_a_header_in_a_folder_below_need_no_line(self):
        code, out = self.check(self.make_tree({'lib/base/Mid/Seams/Helpers.cpp': '#include "Mid/Seams/Hook.h"\n',
                                               'lib/base/Mid/Seams/Kit/Kit.h': '#pragma once\n'}))
        self.assertEqual(code, 0, out)

    def test_a_quoted_include_that_is_not_ours_is_left_alone(self):
        code, out = self.check(self.make_tree({'lib/base/Low/Sys.cpp': '#include "zlib.h"\n'}))
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    unittest.main()

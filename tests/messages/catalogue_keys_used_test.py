#!/usr/bin/env python3
"""Fixtures for the catalogue key check: it names file:line for a key the
catalogue lacks and passes the keys it holds, however they are written.

usage: catalogue_keys_used_test.py PATH/TO/catalogue_keys_used.py CATALOGUE.jsonl
"""

import contextlib
import importlib.util
import io
import os
import sys
import tempfile
import unittest

CHECKER = None
CATALOGUE = None


class KeysUsedFixtures(unittest.TestCase):
    def check(self, source):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "fixture.cpp")
            with open(path, "w", encoding="utf-8") as f:
                f.write(source)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                code = CHECKER.main(["catalogue_keys_used.py", CATALOGUE, folder])
            return code, out.getvalue().replace(folder + os.sep, "")

    def test_missing_key_is_named_with_file_and_line(self):
        code, out = self.check('#include "x.h"\n\nvoid F()\n{\n    ShowText(GetSystemMessage("エラー "));\n}\n')
        self.assertEqual(code, 1)
        self.assertIn('fixture.cpp:5: key "エラー " is not in the catalogue', out)

    def test_keys_the_catalogue_holds_pass(self):
        source = "\n".join([
            'auto a = GetSystemMessage("エラー");',
            'auto b = GetSystemMessageW(u"読み込みエラー");',
            'auto c = FormatSystemMessage("行 %d 】", line);',
            'auto d = SystemMessage("Game.iniに書き込めませんでした。\\r\\n"',
            '                       "アクセス権限などをご確認下さい。");',
            'const char* names[] = {MSGKEY("左上"), MSGKEY("中心")};',
            'auto e = GetSystemMessage("エラー：\\\\v[の「]」が見つかりません");',
            'auto f = GetSystemMessage("\\343\\202\\250\\343\\203\\251\\343\\203\\274");',
            'auto g = GetSystemMessage(u8"Meiryo");',
            'auto h = GetSystemMessage(key);  // not a literal: nothing to check',
            '// GetSystemMessage("commented out")',
            '/* GetSystemMessage("also commented out") */',
            'auto i = GetSystemMessage(std::string("built") + x);',
        ])
        code, out = self.check(source)
        self.assertEqual(code, 0, out)
        self.assertIn("9 literal keys checked, 0 missing", out)

    def test_every_lookup_form_is_checked(self):
        source = "\n".join([
            'GetSystemMessage("missing one");',
            'GetSystemMessageW(u"missing two");',
            'FormatSystemMessage("missing %d", 3);',
            'SystemMessage("missing" " four");',
            '{MSGKEY("missing five")};',
            'GetSystemMessage("エラー：\\v[の「]」が見つかりません");',
        ])
        code, out = self.check(source)
        self.assertEqual(code, 1)
        for n in range(1, 7):
            self.assertIn("fixture.cpp:%d:" % n, out)

    def write_tree(self, folder, cmake):
        files = {
            "CMakeLists.txt": cmake,
            "messages/catalogue.jsonl": "",
            "runtime/spine.cpp": 'GetSystemMessage("missing in runtime");\n',
            "platform/kit.cpp": 'GetSystemMessage("missing in platform");\n',
            "tools/tool.cpp": 'GetSystemMessage("missing in tools");\n',
            "tests/fixture.cpp": 'GetSystemMessage("missing on purpose");\n',
        }
        for name, text in files.items():
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

    def test_a_source_tree_is_scanned_in_every_library_folder_and_the_programs(self):
        with tempfile.TemporaryDirectory() as folder:
            self.write_tree(folder, "set(ZORV_SEAM_FOLDERS core runtime)\nset(ZORV_OPEN_FOLDERS platform files)\n")
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                code = CHECKER.main(["catalogue_keys_used.py", CATALOGUE, folder])
        self.assertEqual(code, 1)
        for where in ("runtime", "platform", "tools"):
            self.assertIn('"missing in %s"' % where, out.getvalue())
        self.assertNotIn("on purpose", out.getvalue())
        self.assertIn("3 literal keys checked, 3 missing", out.getvalue())

    def test_a_tree_whose_library_folders_cannot_be_read_is_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            self.write_tree(folder, "add_library(zorv STATIC x.cpp)\n")
            err = io.StringIO()
            with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
                code = CHECKER.main(["catalogue_keys_used.py", CATALOGUE, folder])
        self.assertEqual(code, 2)
        self.assertIn("names no library folders", err.getvalue())


if __name__ == "__main__":
    spec = importlib.util.spec_from_file_location("catalogue_keys_used", sys.argv.pop(1))
    CHECKER = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(CHECKER)
    CATALOGUE = sys.argv.pop(1)
    unittest.main()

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


if __name__ == "__main__":
    spec = importlib.util.spec_from_file_location("catalogue_keys_used", sys.argv.pop(1))
    CHECKER = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(CHECKER)
    CATALOGUE = sys.argv.pop(1)
    unittest.main()

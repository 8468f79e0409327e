#!/usr/bin/env python3
"""Fixtures for the catalogue generator: every broken entry stops it with the
line and the key named; a sound file goes through.

usage: gen_catalogue_test.py PATH/TO/gen_catalogue.py
"""

import contextlib
import importlib.util
import io
import json
import os
import sys
import tempfile
import unittest

GENERATOR = None


def line(key, en, origin="given", ja=None):
    item = {"key": key, "en": en, "origin": origin}
    if ja is not None:
        item["ja"] = ja
    return json.dumps(item, ensure_ascii=False).encode("utf-8")


GOOD = [
    line("エラー", "Error"),
    line("行 %d 】", "Live %d] "),
    line("%sに書き込めませんでした。\r\nアクセス権限などをご確認下さい。",
         "Unable to write to %s\r\nPlease check access permissions."),
    line("<TITLE><TITLE_PLUS> 　　　　 F4:画面変更", "<TITLE><TITLE_PLUS> F4:Change Display"),
    line("BGM音量補正[%]", "BGM volume scale[%]", "written"),
    line("FPS[描画%d=%I64d.%I64dms<%s>]", "FPS[Screen%d=%I64d.%I64dms]"),
    line("次の文字 「%s」 フォントサイズ %d", "Character [% s] font size %d"),
    line("分割数が10000個以上です！ ﾋﾟｸﾁｬ %d", "the pictures% d"),
    line("新しいイベントが作成できませんでした。\r\nこれ以上は作成できません。",
         "A new event could not be created. No more can be made."),
    line("「 X.dll 」が見つかりません。\r\n%d 番", "No Y.\r\nNumber %d", "written", "Y がありません。\r\n%d 番"),
]


class GeneratorFixtures(unittest.TestCase):
    def run_generator(self, lines):
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "catalogue.jsonl")
            output = os.path.join(folder, "tables.cpp")
            with open(source, "wb") as f:
                f.write(b"\n".join(lines) + b"\n")
            # In-process: a subprocess per fixture would make the test slow.
            err = io.StringIO()
            with contextlib.redirect_stderr(err):
                code = GENERATOR.main(["gen_catalogue.py", source, output])
            text = None
            if os.path.exists(output):
                with open(output, encoding="utf-8") as f:
                    text = f.read()
            return code, err.getvalue(), text

    def assert_refused(self, bad_line, key, reason):
        lines = GOOD[:3] + [bad_line] + GOOD[3:]
        code, err, text = self.run_generator(lines)
        self.assertNotEqual(code, 0, err)
        self.assertIsNone(text, "no tables are written for a broken catalogue")
        self.assertIn("catalogue.jsonl:4:", err)
        if key is not None:
            self.assertIn(key, err)
        self.assertIn(reason, err)

    def test_sound_catalogue_generates_tables(self):
        code, err, text = self.run_generator(GOOD)
        self.assertEqual(code, 0, err)
        self.assertIn("ENTRY_COUNT = %d;" % len(GOOD), text)
        # The 64-bit conversions reach the values in their portable form
        # while the key keeps its own.
        self.assertIn('"FPS[\\346\\217\\217\\347\\224\\273%d=%I64d.', text)
        self.assertIn('"FPS[Screen%d=%lld.%lldms]"', text)
        self.assertNotIn("??", text.replace("\\?", ""))
        # A Japanese text of its own is the Japanese set's; the key stays the key.
        self.assertIn('"Y \\343\\201\\214', text)
        self.assertIn('"\\343\\200\\214 X.dll', text)

    def test_refusals(self):
        cases = [
            (line("格納先 %d", "Storage %s"), "格納先 %d", "not a prefix"),
            (line("格納先 %d %s", "Storage %s %d"), "格納先 %d %s", "not a prefix"),
            (line("格納先 %d", "Storage %d %d"), "格納先 %d", "not a prefix"),
            (line("格納先 %d", "Storage %lld"), "格納先 %d", "not a prefix"),
            (line("音量[%]", "Volume %d"), "音量[%]", "not a format"),
            (line("確認", ""), "確認", "empty English"),
            (line("エラー", "Error again"), "エラー", "duplicate of line 1"),
            (line("%sに書き込めませんでした。\r\n再確認", "Cannot write %s\nCheck"),
             "再確認", "breaks lines with \\r\\n"),
            (line("ファイル %s がありません\n", "File %s is missing\r\n"),
             "がありません", "breaks lines with \\n"),
            (line("<TITLE> F8:情報変更", "F8:Change Info"), "F8:情報変更", "<TITLE>"),
            (line("起動中です <GUAGE>", "Starting"), "起動中です", "<GUAGE>"),
            (line("確認", "Confirm", "guessed"), "確認", "origin"),
            (line("番号 %d", "Number %d", "written", "番号"), "番号 %d", "Japanese conversions"),
            (line("番号 %d", "Number %d", "written", "番号 %s"), "番号 %d", "Japanese conversions"),
            (line("番号", "Number", "written", ""), "番号", "empty Japanese"),
            (line("確認\r\nして", "Check\r\nit", "written", "確認\nして"), "確認", "the Japanese text does not"),
            (line("<TITLE> 情報", "<TITLE> Info", "written", "情報"), "情報", "Japanese must keep the tag <TITLE>"),
        ]
        for bad, key, reason in cases:
            with self.subTest(key=key, reason=reason):
                self.assert_refused(bad, key, reason)

    def test_malformed_lines(self):
        self.assert_refused(b'{"key": "\xe3\x82\xa8\xe3\x83", "en": "x", "origin": "given"}',
                            None, "invalid UTF-8")
        self.assert_refused(b'{"key": "\\ud800", "en": "x", "origin": "given"}',
                            None, "invalid UTF-8")
        self.assert_refused(b'{"key": "abc"', None, "not a JSON object")
        self.assert_refused(b'{"key": "abc", "origin": "given"}', None, "\"en\"")
        self.assert_refused(b'{"key": "abc", "en": "x", "ja": 1, "origin": "given"}', None, "\"ja\"")


if __name__ == "__main__":
    spec = importlib.util.spec_from_file_location("gen_catalogue", sys.argv.pop(1))
    GENERATOR = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(GENERATOR)
    unittest.main()

#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/<target>/. Run again after changing a seed here.

With --check nothing is written: it says which seeds differ from the files under fuzz/corpus/ and
exits with 1 when any does (a test runs it, so the corpus and this script never part).
"""
import os
import struct
import sys

check = sys.argv[1:] == ["--check"]
if sys.argv[1:] and not check:
    sys.exit("usage: make_seeds.py [--check]")
differences = []

here = os.path.dirname(os.path.abspath(__file__))

playing = (b"//This is the default string. Remember this string uses titleformatting, and $char(13)$char(10) forces "
           b"a new line, and also that the quit string doesnt not use titleformatting, it is just normal text. See "
           b"help for a list of special fields.\r\n\r\n$if(%_is_paused%,Paused,Now Playing):$char(13)$char(10)\r\n"
           b"[%artist%]$char(13)$char(10)\r\n[%title%]$char(13)$char(10)\r\n[%album%]")
stopped = (b"//This is a example of a more complex stop string. You do not have to use %_stop_reason%, you can just "
           b"use a normal string or turn off titleformatting here if desired.\r\n\r\n$select(%_stop_reason%,Stopped.,"
           b"Stopped '('end of playlist')',Track info pending...,Stopped.)")

# The component's default block, in save order (a test holds the "defaults" seed to the block the
# component saves). A setting added to the component is appended at the end here too.
settings = [
    ("last_file_written", b""), ("quit_string", b"tessaphon not running."), ("app_sep", b"\r\n"),
    ("stopped_string", stopped), ("format_string_new", playing), ("file_name", b"c:\\nowplaying.txt"),
    ("use_titleformat", 1), ("on_sac_change", 0), ("on_flow_change", 0), ("on_vol_chg", 0), ("plugin_on", 0),
    ("smart_timer", 0), ("show_error", 1), ("on_pre", 1), ("on_quit", 1), ("on_init", 1),
    ("write_on_string_change", 1), ("write_onunpause", 1), ("write_onpause", 1), ("timer_setting", 0),
    ("write_timer", 1000), ("append_text", 0), ("file_format", 0), ("write_onstoptrack", 1), ("write_onstop", 1),
    ("write_txt", 1), ("replace_in_one_step", 0), ("cover_on", 0), ("cover_file", b"c:\\nowplaying-cover.jpg"),
    ("cover_names", b"cover;folder;front;albumart"), ("cover_placeholder", b""),
]


def record(key, value):
    key = key if isinstance(key, bytes) else key.encode()
    data = struct.pack("<i", value) if isinstance(value, int) else value
    return struct.pack("<i", len(key)) + key + struct.pack("<i", len(data)) + data


def write(target, name, data):
    folder = os.path.join(here, "corpus", target)
    path = os.path.join(folder, name)
    if check:
        try:
            with open(path, "rb") as f:
                same = f.read() == data
        except OSError:
            same = False
        if not same:
            differences.append(os.path.relpath(path, here))
        return
    os.makedirs(folder, exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def settings_seeds():
    full = b"".join(record(k, v) for k, v in settings)
    changed = b"".join(record(k, v) for k, v in [
        ("plugin_on", 1), ("file_format", 2), ("append_text", 1), ("file_name", "C:\\Users\\Zoë\\now.txt".encode()),
        ("app_sep", b" | "), ("timer_setting", 1), ("write_timer", 100), ("smart_timer", 1)])
    seeds = {
        "defaults": full,
        "changed": changed,
        "truncated": full[: len(full) // 2],
        "random_tail": full + bytes(range(256))[::7],
        "huge_key_length": struct.pack("<i", 0x7FFFFFFF) + b"write_txt" + struct.pack("<i", 4) + b"\1\0\0\0",
        "huge_data_length": record("plugin_on", 1) + struct.pack("<i", 9) + b"file_name" + struct.pack("<i", 0x7FFFFFFF),
        "negative_lengths": record("plugin_on", 1) + struct.pack("<i", -1) + b"x" + record("on_init", 0),
        "zero_key": record("plugin_on", 1) + struct.pack("<i", 0) + struct.pack("<i", 4) + b"\0\0\0\0" + record("x", 1),
        "key_with_zero": record(b"write_txt\0zz", 0) + record("WRITE_TXT", 1),
        "wrong_sizes": record("plugin_on", b"\1\0\0") + record("write_timer", b"\1\0\0\0\0") + record("app_sep", b"ab\0cd"),
        "repeats": b"".join(record("plugin_on", i & 1) for i in range(200)),
        # Two extra output files after the main file's records, one of them out of order and with
        # a bad encoding, and a record of a newer build that is kept and saved again.
        "extra_outputs": full + b"".join(record(k, v) for k, v in [
            ("output2_on", 1), ("output2_file_name", b"c:\\artist.txt"), ("output2_file_format", 3),
            ("output2_format_string_new", b"%artist%"), ("output3_file_format", 7), ("output3_on", 0),
            ("output9_append_text", 1), ("output2_replace_in_one_step", 1), ("from_a_newer_build", b"\1\2\3")]),
    }
    for name, data in seeds.items():
        write("fuzz_settings_blob", name, data)


def utf8_seeds():
    texts = {
        "ascii": b"Now Playing: Xtal",
        "two_three_four": "é € 😀 ÿ".encode(),
        "five_six": b"\xF8\x88\x80\x80\x80 \xFC\x84\x80\x80\x80\x80 \xFD\xBF\xBF\xBF\xBF\xBF",
        "overlong": b"\xC0\x80 \xC1\xBF \xE0\x80\x80 \xE0\x80\x90 \xF0\x80\x80\x80",
        "broken": b"a\x80b\xFE\xFF\xE2\x82\xE2\x00\xAC",
        "surrogates": b"\xED\xA0\x80\xED\xB0\x80 \xF4\x8F\xBF\xBF \xF4\x90\x80\x80",
        "cp1252": "€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ ¡ÿ".encode(),
        "cut": "😀".encode()[:3],
    }
    for name, text in texts.items():
        for selector, limit in ((1, 0xFF), (0, 0xFF), (0, 3), (1, 5)):
            write("fuzz_utf8", f"{name}_{selector}_{limit}", bytes([selector, limit]) + text)


def format_seeds():
    formats = [
        b"error %i - could not open file %s for writing! file may be in use by some program, or path may be invalid",
        b"%%", b"100%", b"a%5", b"%i %+i %+5i %05i %05i", b"%u %+u %x %X %08X", b"%5s|%2s|%c", b"%-5s %q %+%d",
        b"%s%s%s%s%s%s%s%s%s%s%s%s%s", b"%I%D%U%S%C", b"caf\xc3\xa9 %s \xff", b"%+0", b"%4096s",
    ]
    for i, f in enumerate(formats):
        write("fuzz_format_message", f"format_{i:02}", f)


def text_buffer_seeds():
    # 4-byte steps: op, a, b, c (see text_buffer_fuzz.cpp); the slices follow the steps.
    def steps(*ops):
        return bytes(sum((list(op) for op in ops), []))
    seeds = {
        "grow_and_shrink": steps((0, 8, 40, 3), (0, 8, 40, 3), (3, 5, 0, 0), (2, 0, 0, 1), (4, 0, 0, 0)),
        "self_append": steps((0, 4, 30, 3), (0x10, 2, 0, 2), (0x10, 0, 0, 2), (0x12, 3, 0, 8)),
        "limits": steps((0, 4, 20, 0x11), (1, 4, 20, 0x20), (2, 4, 20, 0), (0x20, 0, 0, 2), (7, 0, 0, 0)),
        "heap_text": steps((5, 4, 12, 3), (6, 3, 0, 2), (5, 0, 0, 1), (6, 0, 0, 0)),
        "long_truncate": steps((0, 0, 200, 3), (0x0B, 0, 100, 0), (3, 0, 0, 0)),
    }
    for name, data in seeds.items():
        write("fuzz_text_buffer", name, bytes([0]) + data + bytes(range(32, 127)) * 3)
        write("fuzz_text_buffer", name + "_pow2", bytes([1]) + data + bytes(range(32, 127)) * 3)


def titleformat_seeds():
    scripts = [
        playing, stopped, b"[%artist% - ]%title%", b"$if(%_is_paused%,Paused,Playing)",
        b"$select(%_stop_reason%,a,b,c,d)", b"'quoted '' text' %% $char(13)$char(10)",
        b"$upper(%album%)$lower($left(%title%,3))", b"[[[[[[[[%title%]]]]]]]]", b"$if(", b"%unterminated",
        b"$repeat(x,1000000)", b"$pad(%long%,100000)", b"$num(%tracknumber%,5)$len(%unicode%)",
    ]
    for i, s in enumerate(scripts):
        write("fuzz_titleformat", f"script_{i:02}", s)


settings_seeds()
utf8_seeds()
format_seeds()
text_buffer_seeds()
titleformat_seeds()
if differences:
    print("make_seeds.py: these seeds differ from what the script makes (run it to write them):")
    for d in differences:
        print("  " + d)
    sys.exit(1)

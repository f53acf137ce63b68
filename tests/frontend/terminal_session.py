#!/usr/bin/env python3
"""Drives the calculator's console through a pseudo-terminal, as a person at a terminal does.

terminal_session.py CALCULATOR WORK_DIR VERSION
Each session runs with HOME and XDG_STATE_HOME in a fresh folder under WORK_DIR and TERM=xterm.
"""
import curses
import fcntl
import os
import pty
import select
import shlex
import shutil
import subprocess
import sys
import termios
import time
import unittest

CALCULATOR = ""
WORK = ""

UP = "\x1b[A"
DOWN = "\x1b[B"
HOME_KEY = "\x1b[H"
END_KEY = "\x1b[F"
HOME_CONSOLE = "\x1b[1~"  # Home as the Linux console, screen and tmux send it
DELETE = "\x1b[3~"
CTRL_LEFT = "\x1b[1;5D"
CTRL_C = "\x03"
CTRL_D = "\x04"
CTRL_R = "\x12"
CTRL_Z = "\x1a"
TAB = "\t"
ENTER = "\r"
LEAD = len('COMPILATION ERROR in "')
BANNER = "Tarvenix calculator {}: type an expression and press Enter; .help shows more, quit or Ctrl-D leaves."


class Session:
    """One calculator on the subordinate side of a pseudo-terminal."""

    def __init__(self, folder, arguments=("--console",), state_home=True, results=None, command=None,
                 variables=None):
        self.folder = folder
        # No display and no platform: without --console the calculator falls back to the console.
        # No locale either: the console must still take UTF-8 input then.
        unset = ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "EDITRC", "LANG", "LC_ALL", "LC_CTYPE",
                 "NO_COLOR")
        env = {k: v for k, v in os.environ.items() if k not in unset}
        env.update(HOME=os.path.join(folder, "home"), TERM="xterm")
        if state_home:
            env["XDG_STATE_HOME"] = os.path.join(folder, "state")
        else:
            env.pop("XDG_STATE_HOME", None)
        env.update(variables or {})
        os.makedirs(env["HOME"], exist_ok=True)
        self.master, subordinate = pty.openpty()
        # The terminal is the program's controlling terminal, as it is for a program started at one.
        self.process = subprocess.Popen(command or [CALCULATOR, *arguments], stdin=subordinate,
                                        stdout=results if results else subordinate,
                                        stderr=subordinate, env=env, start_new_session=True,
                                        preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(subordinate)
        self.unread = ""   # output not yet matched by expect
        self.everything = ""

    def _read(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 4096)
        except OSError:  # the calculator ended and closed the terminal
            return None
        if not data:
            return None
        text = data.decode("utf-8", "replace")
        self.unread += text
        self.everything += text
        return True

    def expect(self, text, timeout=20):
        """Waits until text has been printed; later expects only look after it."""
        end = time.monotonic() + timeout
        while text not in self.unread:
            left = end - time.monotonic()
            if left <= 0 or self._read(left) is None:
                raise AssertionError(f"{text!r} never came; the terminal showed:\n{self.everything!r}")
        self.unread = self.unread[self.unread.index(text) + len(text):]

    def type(self, keys):
        os.write(self.master, keys.encode("utf-8"))

    def line(self, keys, result):
        """Types keys, presses Enter, and waits for the result line and the next prompt."""
        self.type(keys + ENTER)
        self.expect(result + "\r\n")
        self.wait_for_prompt()

    def wait_for_prompt(self, timeout=20):
        """Waits for the prompt, and for the editor to take the terminal over: it prints the prompt
        a moment before it turns the terminal's line mode off, and keys typed in that moment
        would meet the terminal's own line editing (Ctrl-C then is a signal)."""
        self.expect("> ")
        self.wait_for_editor(timeout)

    def wait_for_editor(self, timeout=20):
        """Waits for the editor to take the terminal over, once its prompt has been seen."""
        end = time.monotonic() + timeout
        while termios.tcgetattr(self.master)[3] & termios.ICANON:
            if time.monotonic() > end:
                raise AssertionError("the editor never took the terminal over")
            time.sleep(0.01)

    def finish(self, timeout=20):
        """The exit code, once the calculator has ended; the rest of its output is read."""
        try:
            code = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise AssertionError(f"the calculator did not end; the terminal showed:\n{self.everything!r}")
        while self._read(0.2):
            pass
        os.close(self.master)
        if code != 0:
            print(f"the calculator ended with {code}; the terminal showed:\n{self.everything}", file=sys.stderr)
        return code

    def history(self):
        with open(os.path.join(self.folder, "state", "tarvenix", "history"), encoding="utf-8") as f:
            return f.read().splitlines()[1:]  # after the editor's version line


class TerminalSessionTest(unittest.TestCase):
    def setUp(self):
        self.folder = os.path.join(WORK, self.id().rsplit(".", 1)[-1])
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)

    def session(self, **options):
        session = Session(self.folder, **options)
        session.expect(BANNER + "\r\n")
        session.wait_for_prompt()
        return session

    def test_results_errors_and_blank_lines(self):
        s = self.session()
        s.line("2+3", "2+3 = 5")
        s.line("12a", "COMPILATION ERROR in \"12a\": Syntax error in token '12'")
        s.line('"Привет"', '"Привет" = Привет')
        for blank in ("", "   "):
            s.type(blank + ENTER)
            s.wait_for_prompt()
        s.line("x", "x = ")
        s.type("quit" + ENTER)
        self.assertEqual(s.finish(), 0)
        # Blank lines print nothing (a compiled one would be an error line) and stay out of the history.
        self.assertNotIn("ERROR in \"", s.everything.replace("ERROR in \"12a\"", ""))
        self.assertEqual(s.history(), ["2+3", "12a", '"Привет"', "x"])

    def test_every_way_out(self):
        cases = [("quit", "quit" + ENTER), ("exit with blanks", "  Exit " + ENTER), (".quit", ".quit" + ENTER),
                 ("Ctrl-D", CTRL_D), ("Ctrl-C on an empty line", CTRL_C)]
        for name, keys in cases:
            with self.subTest(name):
                shutil.rmtree(os.path.join(self.folder, "state"), ignore_errors=True)
                s = self.session()
                s.line("7", "7 = 7")
                s.type(keys)
                self.assertEqual(s.finish(), 0)
                self.assertEqual(s.history(), ["7"])

    def test_ctrl_c_drops_the_line_with_text(self):
        s = self.session()
        s.type("1+")
        s.type(CTRL_C)
        s.expect("1+^C\r\n")
        s.wait_for_prompt()
        s.line("5", "5 = 5")
        s.type(CTRL_D)
        self.assertEqual(s.finish(), 0)
        self.assertNotIn("1+ = ", s.everything)
        self.assertEqual(s.history(), ["5"])

    def test_editing_keys(self):
        s = self.session()
        s.line("3*4" + HOME_KEY + "1+", "1+3*4 = 13")
        s.line("2" + HOME_CONSOLE + "1" + END_KEY + "3", "123 = 123")
        s.line("12+34" + CTRL_LEFT + "1", "12+134 = 146")
        s.line("9123" + HOME_KEY + DELETE, "123 = 123")
        s.line(UP + UP + UP + UP, "1+3*4 = 13")
        s.line(UP + UP + DOWN, "1+3*4 = 13")  # Up Up alone would give 123
        s.type(CTRL_D)
        self.assertEqual(s.finish(), 0)

    def test_history_is_kept_between_sessions_and_searched(self):
        first = self.session()
        for expression, result in [("7*6", "42"), ("100-1", "99"), ("2^10", "1024")]:
            first.line(expression, f"{expression} = {result}")
        first.type("exit" + ENTER)
        self.assertEqual(first.finish(), 0)

        second = self.session()
        second.line(UP, "2^10 = 1024")
        second.type(CTRL_R + "7*")
        second.expect("7*6")
        second.line("", "7*6 = 42")
        second.type(CTRL_D)
        self.assertEqual(second.finish(), 0)
        self.assertEqual(second.history(), ["7*6", "100-1", "2^10", "7*6"])
        mode = os.stat(os.path.join(self.folder, "state", "tarvenix", "history")).st_mode & 0o777
        self.assertEqual(mode, 0o600)

    def test_history_under_home_without_state_variable(self):
        s = self.session(state_home=False)
        s.line("1+1", "1+1 = 2")
        s.type(CTRL_D)
        self.assertEqual(s.finish(), 0)
        with open(os.path.join(self.folder, "home", ".local", "state", "tarvenix", "history")) as f:
            self.assertIn("1+1", f.read().splitlines())

    def test_results_sent_elsewhere_get_only_the_result_lines(self):
        path = os.path.join(self.folder, "results.txt")
        with open(path, "w") as results:
            s = self.session(results=results)
            # The line as the editor shows it when Enter ends it, and then the next prompt (a
            # recalled line is shown after a prompt of its own).
            s.type("2+3" + ENTER)
            s.expect("2+3\r\n")
            s.wait_for_prompt()
            s.type(UP + "*2" + ENTER)
            s.expect("2+3*2\r\n")
            s.wait_for_prompt()
            s.type(CTRL_D)
            self.assertEqual(s.finish(), 0)
        with open(path, encoding="utf-8") as f:
            self.assertEqual(f.read(), "2+3 = 5\n2+3*2 = 8\n")
        self.assertNotIn(" = ", s.everything)

    def test_ctrl_z_stops_and_fg_goes_on(self):
        # A shell with job control, without its own line editing, so that the terminal's line
        # mode tells when the calculator's editor has the terminal.
        s = Session(self.folder, command=["bash", "--norc", "--noprofile", "--noediting", "-i"],
                    variables={"PS1": "$ ", "HISTFILE": os.devnull})
        s.expect("$ ")
        s.type(shlex.quote(CALCULATOR) + " --console" + ENTER)
        s.expect(BANNER + "\r\n")
        s.wait_for_prompt()
        s.line("2+3", "2+3 = 5")
        s.type(CTRL_Z)
        s.expect("Stopped")
        s.expect("$ ")
        s.type("fg" + ENTER)
        s.wait_for_prompt()
        s.line(UP + "*2", "2+3*2 = 8")
        s.type(CTRL_D)
        s.expect("$ ")
        s.type("exit" + ENTER)
        self.assertEqual(s.finish(), 0)

    def test_compile_error_marks_the_piece(self):
        # The carets stand under the expression in the result line, one column per character.
        # Then the library's hint, where it has one: the language's own name, or the nearest.
        cases = [("2+3a", "COMPILATION ERROR in \"2+3a\": Syntax error in token '3'", 2, "^", None),
                 ('"Привет" & 1a', "COMPILATION ERROR in \"\"Привет\" & 1a\": Syntax error in token '1'", 11, "^",
                  None),
                 ("2*sinus(1)", "COMPILATION ERROR in \"2*sinus(1)\": Unknown function 'sinus'", 2, "^^^^^",
                  "Did you mean 'sin'?"),
                 ("tan(1)", "COMPILATION ERROR in \"tan(1)\": Unknown function 'tan'", 0, "^^^",
                  "The tangent is tg(x)"),
                 ("2 ^ 2 == 4", "COMPILATION ERROR in \"2 ^ 2 == 4\": Terms between operations signs '==' expected",
                  6, "^^", "Equality is a single =: a = b")]
        s = self.session(variables={"NO_COLOR": "1"})
        for expression, result, column, carets, hint in cases:
            with self.subTest(expression):
                s.type(expression + ENTER)
                hint_line = f"hint: {hint}\r\n" if hint else ""
                s.expect(result + "\r\n" + " " * (LEAD + column) + carets + "\r\n" + hint_line + "> ")
                s.wait_for_editor()
        # A run-time error has no piece: the prompt follows its line at once.
        s.type('pos("abc")' + ENTER)
        s.expect('RUNTIME ERROR in "pos("abc")": Pos function must have two arguments\r\n> ')
        s.wait_for_editor()
        s.type(CTRL_D)
        self.assertEqual(s.finish(), 0)

    def test_marks_are_coloured_only_where_the_terminal_has_colours(self):
        curses.setupterm("xterm")
        bold = curses.tigetstr("bold")
        red = (bold + curses.tparm(curses.tigetstr("setaf"), 1)).decode()
        cyan = (bold + curses.tparm(curses.tigetstr("setaf"), 6)).decode()
        plain = curses.tigetstr("sgr0").decode()
        carets = " " * LEAD + "^^^"
        hint = "hint: The tangent is tg(x)"
        coloured = red + carets + plain + "\r\n" + cyan + "hint:" + plain + hint[len("hint:"):]
        uncoloured = carets + "\r\n" + hint
        cases = [("xterm", None, coloured), ("xterm", "", coloured), ("xterm", "1", uncoloured),
                 ("dumb", None, uncoloured), ("vt52", None, uncoloured)]
        for term, no_colour, lines in cases:
            with self.subTest(term=term, no_colour=no_colour):
                variables = {"TERM": term}
                if no_colour is not None:
                    variables["NO_COLOR"] = no_colour
                s = self.session(variables=variables)
                s.type("tan(1)" + ENTER)
                s.expect("Unknown function 'tan'\r\n" + lines + "\r\n")
                s.wait_for_prompt()
                s.type(CTRL_D)
                self.assertEqual(s.finish(), 0)

    def test_marks_follow_the_typed_line_when_results_go_elsewhere(self):
        path = os.path.join(self.folder, "results.txt")
        with open(path, "w") as results:
            s = self.session(results=results, variables={"NO_COLOR": "1"})
            s.type("1+2a" + ENTER)
            s.expect("1+2a\r\n" + " " * (len("> ") + 2) + "^\r\n> ")
            s.wait_for_editor()
            s.type(CTRL_D)
            self.assertEqual(s.finish(), 0)
        with open(path, encoding="utf-8") as f:
            self.assertEqual(f.read(), "COMPILATION ERROR in \"1+2a\": Syntax error in token '2'\n")

    def test_dot_commands(self):
        s = self.session()
        s.type(".help" + ENTER)
        s.expect("Commands:\r\n  .help ")
        s.expect("  .functions ")
        s.expect("  .quit ")
        s.expect("Ctrl-R searches them; they are kept in " + os.path.join(self.folder, "state", "tarvenix", "history"))
        s.expect("The language, with every function and every message: ")
        s.expect("language.md\r\n")
        s.wait_for_prompt()
        s.line(".nothing", "Unknown command '.nothing': .help lists the commands.")
        s.type(".Quit" + ENTER)
        self.assertEqual(s.finish(), 0)
        self.assertNotIn("ERROR", s.everything)
        self.assertEqual(s.history(), [".help", ".nothing"])

    def test_functions_command_lists_the_library_table(self):
        s = self.session()
        s.type(".functions" + ENTER)
        s.expect("Functions:\r\n  bool(value) ")
        s.expect("\r\n  sin(x)                    the sine of an angle in radians\r\n")
        s.expect("\r\n  mid(text, start, count)   ")
        s.expect("\r\n\r\nConstants:\r\n  empty ")
        s.expect("\r\n  pi                        ")
        s.expect("  SecWeek                   604800, the seconds in a week\r\n")
        s.wait_for_prompt()
        s.type(CTRL_D)
        self.assertEqual(s.finish(), 0)

    def test_tab_completes_names(self):
        s = self.session()
        # One name fits: it is written as the library spells it, a function with its bracket.
        s.line("sq" + TAB + "16)", "sqrt(16) = 4")
        s.line("2*mind" + TAB + "12)", "2*MinDiv(12) = 4")
        s.line("secw" + TAB, "SecWeek = 604800")
        # Several fit: they are listed, and the line is shown again below them.
        s.type("Sec" + TAB)
        s.expect("\r\nseconds  SecMinute  SecHour  SecDay  SecWeek\r\n")
        s.expect("> Sec")
        s.line("Day", "SecDay = 86400")
        # None fits: the bell, and the line stays as typed.
        s.type("zzz" + TAB)
        s.expect("\x07")
        s.line("", "zzz = ")
        s.type(CTRL_D)
        self.assertEqual(s.finish(), 0)

    def test_unusable_history_file_gives_one_warning(self):
        state = os.path.join(self.folder, "state")
        history = os.path.join(state, "tarvenix", "history")
        cases = [("a file where the folder should be", state, "Not a directory"),
                 ("a folder where the file should be", history, "Is a directory")]
        for name, blocked, reason in cases:
            with self.subTest(name):
                shutil.rmtree(state, ignore_errors=True)
                if os.path.exists(state):
                    os.remove(state)
                if blocked == state:
                    with open(state, "w") as f:
                        f.write("not a folder")
                else:
                    os.makedirs(blocked)
                s = Session(self.folder)
                s.expect(BANNER + "\r\n")
                s.expect(f"calculator: the history cannot be kept in {history} ({reason}); "
                         "it lasts for this session only\r\n")
                s.wait_for_prompt()
                s.line("1+2", "1+2 = 3")
                s.line(UP, "1+2 = 3")
                s.type(".help" + ENTER)
                s.expect("they last for this session.")
                s.wait_for_prompt()
                s.type(CTRL_D)
                self.assertEqual(s.finish(), 0)
                self.assertEqual(s.everything.count("history cannot be kept"), 1)

    def test_fallback_without_display_is_a_session_too(self):
        s = self.session(arguments=())
        s.line("10/4", "10/4 = 2.5")
        s.type(CTRL_D)
        self.assertEqual(s.finish(), 0)


if __name__ == "__main__":
    CALCULATOR, WORK = sys.argv[1], sys.argv[2]
    BANNER = BANNER.format(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)

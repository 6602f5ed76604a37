// Another X client for the end-to-end tests, speaking plain Xlib:
//   grab <keysym> [ctrl] [shift] [alt] [super]  hold a key grab on the root window
//                                               (with the lock-key variants) until
//                                               standard input closes; prints
//                                               "grabbed" or "refused"
//   find <wm-class>                             the ids of mapped or unmapped
//                                               named top-level windows of that
//                                               class larger than a tray icon
//   close <window-id>                           ask the window to close, as a
//                                               window manager does (WM_DELETE_WINDOW)
//   mapped <window-id>                          prints "viewable" or "unmapped"
//   tray-manager                                an XEmbed system tray: takes the
//                                               tray selection, prints "ready", then
//                                               "dock <window-id>" for each icon,
//                                               which it embeds and shows
//   wait-map <wm-class>                         prints "ready", then "mapped" as
//                                               soon as a window of that class is
//                                               mapped, and ends
//   key-symbol <xkb-key-name>                   the first key symbol of the key XKB
//                                               names so ("FK13"), or nothing
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

// Carries out one command on its own X connection and answers through standard output and the exit
// status. main opens the display, installs remember_error and calls the function that fits the
// command. Xlib delivers request errors later through that handler, so last_error means something
// only after a sync, which is how grab learns its result. Commands that keep running flush each
// line, because a reader on a pipe would otherwise wait for a full buffer. Status 2 stands for
// unusable arguments, 1 for a failed display or window request.
int last_error = 0;

// Xlib's default handler exits the process. This one returns, so the failed call reports its
// failure to the caller; the last error code stays until another replaces it.
int remember_error(Display* /*display*/, XErrorEvent* event) {
  last_error = event->error_code;
  return 0;
}

int grab(Display* display, int argc, char** argv) {
  if (argc < 3) return 2;
  const KeySym keysym = XStringToKeysym(argv[2]);
  const KeyCode keycode = XKeysymToKeycode(display, keysym);
  // Refuses a name Xlib doesn't know, and also a known symbol that no key of the current keyboard
  // map produces, for which the key code is 0.
  if (keysym == NoSymbol || keycode == 0) return 2;
  unsigned modifiers = 0;
  for (int i = 3; i < argc; ++i) {
    const std::string name = argv[i];
    // The names add up in any order, so "ctrl shift" gives ControlMask | ShiftMask. A word that
    // matches none of them is ignored.
    if (name == "ctrl") modifiers |= ControlMask;
    if (name == "shift") modifiers |= ShiftMask;
    if (name == "alt") modifiers |= Mod1Mask;
    if (name == "super") modifiers |= Mod4Mask;
  }
  XSetErrorHandler(remember_error);
  const Window root = DefaultRootWindow(display);
  // A key grab matches the exact modifier state, and Caps Lock and Num Lock (Mod2 by convention)
  // count as modifiers. For ctrl this makes four grabs: alone, with either lock, and with both.
  for (const unsigned lock : {0u, static_cast<unsigned>(LockMask), static_cast<unsigned>(Mod2Mask),
                              static_cast<unsigned>(LockMask | Mod2Mask)}) {
    XGrabKey(display, keycode, modifiers | lock, root, False, GrabModeAsync, GrabModeAsync);
  }
  // XGrabKey has no reply; a combination held by another client comes back as an error. The sync
  // waits until the server has handled all four requests, and one error among them is enough for
  // "refused".
  XSync(display, False);
  std::puts(last_error == 0 ? "grabbed" : "refused");
  std::fflush(stdout);
  char buffer[64];
  // The input is thrown away; only its end matters. The server releases the grabs when this client
  // disconnects, so the process has to stay alive to hold them.
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  return 0;
}

// Either half of WM_CLASS may match, the instance name or the class name, exactly and with case. A
// window without the property, or already gone, counts as no match. Xlib allocates both strings,
// so they are freed after the comparison.
bool has_class(Display* display, Window window, const char* wanted) {
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) == 0) return false;
  const bool match = (hint.res_name != nullptr && std::strcmp(hint.res_name, wanted) == 0) ||
                     (hint.res_class != nullptr && std::strcmp(hint.res_class, wanted) == 0);
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return match;
}

// Looks at the direct children of the root window, so it expects the program's windows there and
// not inside a window manager's frame. No match prints nothing and still returns 0.
int find(Display* display, const char* wanted) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 1;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    // A window may vanish between the tree query and this call, which then returns 0. Input-only
    // windows are skipped because they can't show anything.
    if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.c_class != InputOutput) continue;
    // A tray icon waiting to be embedded is a small top-level window too.
    if (attributes.width < 200 || attributes.override_redirect) continue;
    char* name = nullptr;
    const bool named = XFetchName(display, children[i], &name) != 0 && name != nullptr;
    if (name != nullptr) XFree(name);
    if (named && has_class(display, children[i], wanted)) std::printf("%lu\n", children[i]);
  }
  if (children != nullptr) XFree(children);
  return 0;
}

int close_window(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server sends the event to the client that created the window,
  // whatever events it has selected. A status of 0 means the request was sent, not that the window
  // closed.
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

int mapped(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return 1;
  // IsViewable needs every ancestor mapped as well, so a mapped window inside an unmapped parent
  // prints "unmapped".
  std::puts(attributes.map_state == IsViewable ? "viewable" : "unmapped");
  return 0;
}

int wait_map(Display* display, const char* wanted) {
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  // The event selection must reach the server before "ready" is printed; otherwise a window mapped
  // right after that line could be missed. Windows mapped earlier cause no event and aren't
  // reported.
  XSync(display, False);
  std::puts("ready");
  std::fflush(stdout);
  for (;;) {
    XEvent event{};
    XNextEvent(display, &event);
    if (event.type == MapNotify && has_class(display, event.xmap.window, wanted)) {
      std::puts("mapped");
      std::fflush(stdout);
      return 0;
    }
  }
}

int tray_manager(Display* display) {
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const std::string selection_name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  const Atom selection = XInternAtom(display, selection_name.c_str(), False);
  const Atom opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
  const Atom manager_atom = XInternAtom(display, "MANAGER", False);
  const Window tray = XCreateSimpleWindow(display, root, 0, 0, 64, 64, 0, 0, 0);
  XSelectInput(display, tray, StructureNotifyMask | SubstructureNotifyMask);
  XMapWindow(display, tray);
  XSetSelectionOwner(display, selection, tray, CurrentTime);
  // Setting the owner has no reply, so asking for it confirms that this window really holds the
  // tray selection before any icon is invited.
  if (XGetSelectionOwner(display, selection) != tray) return 1;

  // Tells clients that are already running that a tray has appeared. It follows the ownership
  // check because they respond by looking up the selection's owner.
  XEvent announce{};
  announce.xclient.type = ClientMessage;
  announce.xclient.window = root;
  announce.xclient.message_type = manager_atom;
  announce.xclient.format = 32;
  announce.xclient.data.l[0] = CurrentTime;
  announce.xclient.data.l[1] = static_cast<long>(selection);
  announce.xclient.data.l[2] = static_cast<long>(tray);
  XSendEvent(display, root, False, StructureNotifyMask, &announce);
  XSync(display, False);
  std::puts("ready");
  std::fflush(stdout);

  constexpr long kRequestDock = 0;
  for (;;) {
    XEvent event{};
    XNextEvent(display, &event);
    // In a tray message, l[1] holds the operation and l[2] the icon's window; other events and
    // operations are dropped.
    if (event.type != ClientMessage || event.xclient.message_type != opcode || event.xclient.data.l[1] != kRequestDock) {
      continue;
    }
    const auto icon = static_cast<Window>(event.xclient.data.l[2]);
    XReparentWindow(display, icon, tray, 0, 0);
    XResizeWindow(display, icon, 32, 32);
    XMapRaised(display, icon);
    // The sync comes before the "dock" line, so a test that reads the line finds the icon already
    // moved, resized and mapped.
    XSync(display, False);
    std::printf("dock %lu\n", icon);
    std::fflush(stdout);
  }
}

int key_symbol(Display* display, const std::string& wanted) {
  XkbDescPtr keyboard = XkbGetMap(display, 0, XkbUseCoreKbd);
  if (keyboard == nullptr) return 1;
  if (XkbGetNames(display, XkbKeyNamesMask, keyboard) != Success || keyboard->names == nullptr) {
    XkbFreeKeyboard(keyboard, 0, True);
    return 1;
  }
  for (int code = keyboard->min_key_code; code <= keyboard->max_key_code; ++code) {
    // Key names fill a fixed field of four bytes and have no NUL when all four are used, as in
    // "FK13", so the length has to be bounded.
    if (std::string(keyboard->names->keys[code].name, strnlen(keyboard->names->keys[code].name, XkbKeyNameLength)) !=
        wanted) {
      continue;
    }
    // Group 0 and level 0 give the symbol without Shift or another layout. A key without a symbol
    // prints nothing, and the status is still 0.
    const KeySym symbol = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
    const char* name = symbol == NoSymbol ? nullptr : XKeysymToString(symbol);
    if (name != nullptr) std::printf("%s\n", name);
    break;
  }
  XkbFreeKeyboard(keyboard, 0, True);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // tray-manager is the one command that works without an argument; the others read argv[2], which
  // this check guarantees.
  if (argc < 2 || (argc < 3 && std::string(argv[1]) != "tray-manager")) {
    std::fprintf(stderr, "usage: x11_test_client grab|find|close|mapped|wait-map|tray-manager|key-symbol ...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x11_test_client: no display\n");
    return 1;
  }
  // Windows come and go while we look: an error is remembered, never fatal.
  XSetErrorHandler(remember_error);
  const std::string command = argv[1];
  // Stays 2 when no command matches, so an unknown command with an argument ends like a usage
  // error.
  int status = 2;
  if (command == "grab") status = grab(display, argc, argv);
  if (command == "find") status = find(display, argv[2]);
  // Base 0 accepts the decimal ids that find prints as well as hexadecimal ones with a 0x prefix.
  if (command == "close") status = close_window(display, std::strtoul(argv[2], nullptr, 0));
  if (command == "tray-manager") status = tray_manager(display);
  if (command == "wait-map") status = wait_map(display, argv[2]);
  if (command == "mapped") status = mapped(display, std::strtoul(argv[2], nullptr, 0));
  if (command == "key-symbol") status = key_symbol(display, argv[2]);
  XCloseDisplay(display);
  return status;
}

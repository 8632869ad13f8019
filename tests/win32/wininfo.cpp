// wininfo: a test helper that finds a visible top-level window by its class and
// prints it and its child controls, one line each, fields separated by '|', in UTF-8:
//   window|<caption>|<client width>x<client height>|<style>|<extended style>|<left>,<top>,<width>,<height>
//   child|<class>|<caption>|<left>,<top>,<width>,<height> (in the parent's client area)|<style>|visible or
//   hidden|icon when the control shows an icon, else -
// Then, if asked, it clicks a child button by caption or closes the window.
//
//   wininfo <class> <seconds to wait> [click <caption> | close]
// Exit status 0 when the window was found, 1 when not, 2 on bad arguments.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& s) {
  if (s.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring TextOf(HWND w) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring ClassOf(HWND w) {
  wchar_t name[256] = {};
  GetClassNameW(w, name, 256);
  return name;
}

struct Search {
  std::wstring className;
  HWND found = nullptr;
};

BOOL CALLBACK FindTop(HWND w, LPARAM p) {
  auto* search = reinterpret_cast<Search*>(p);
  if (IsWindowVisible(w) && ClassOf(w) == search->className) {
    search->found = w;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CollectChild(HWND w, LPARAM p) {
  auto* children = reinterpret_cast<std::vector<HWND>*>(p);
  if (GetParent(w) != nullptr && GetAncestor(w, GA_PARENT) == GetParent(w)) children->push_back(w);
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fputs("usage: wininfo <class> <seconds> [click <caption> | close]\n", stderr);
    return 2;
  }
  Search search{argv[1]};
  const DWORD waitMs = static_cast<DWORD>(std::wcstod(argv[2], nullptr) * 1000);
  const DWORD start = GetTickCount();
  for (;;) {
    EnumWindows(FindTop, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr || GetTickCount() - start >= waitMs) break;
    Sleep(50);
  }
  HWND top = search.found;
  if (top == nullptr) {
    std::printf("no visible window of class %s\n", Utf8(search.className).c_str());
    return 1;
  }

  RECT client{}, outer{};
  GetClientRect(top, &client);
  GetWindowRect(top, &outer);
  std::printf("window|%s|%ldx%ld|%08lx|%08lx|%ld,%ld,%ld,%ld\n", Utf8(TextOf(top)).c_str(), client.right, client.bottom,
              static_cast<unsigned long>(GetWindowLongW(top, GWL_STYLE)),
              static_cast<unsigned long>(GetWindowLongW(top, GWL_EXSTYLE)), outer.left, outer.top,
              outer.right - outer.left, outer.bottom - outer.top);
  std::vector<HWND> children;
  EnumChildWindows(top, CollectChild, reinterpret_cast<LPARAM>(&children));
  HWND target = nullptr;
  for (HWND child : children) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT*>(&r), 2);
    const std::wstring caption = TextOf(child);
    const bool icon =
        SendMessageW(child, STM_GETICON, 0, 0) != 0 || SendMessageW(child, STM_GETIMAGE, IMAGE_ICON, 0) != 0;
    std::printf("child|%s|%s|%ld,%ld,%ld,%ld|%08lx|%s|%s\n", Utf8(ClassOf(child)).c_str(), Utf8(caption).c_str(),
                r.left, r.top, r.right - r.left, r.bottom - r.top,
                static_cast<unsigned long>(GetWindowLongW(child, GWL_STYLE)),
                IsWindowVisible(child) ? "visible" : "hidden", icon ? "icon" : "-");
    if (argc >= 5 && caption == argv[4] && IsWindowVisible(child)) target = child;
  }
  std::fflush(stdout);

  if (argc >= 4 && std::wstring(argv[3]) == L"close") {
    PostMessageW(top, WM_CLOSE, 0, 0);
  } else if (argc >= 5 && std::wstring(argv[3]) == L"click") {
    if (target == nullptr) {
      std::printf("no child captioned %s\n", Utf8(argv[4]).c_str());
      return 1;
    }
    PostMessageW(target, BM_CLICK, 0, 0);
  }
  return 0;
}

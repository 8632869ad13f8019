#include "SettingsDialog.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "Dpi.h"
#include "Text.h"
#include "resource.h"
#include "startup/Form2Table.h"

namespace qs::win32 {

namespace {

constexpr wchar_t kClassName[] = L"QueueSaverForm2";
// A fixed single border with a caption and a close box, neither minimize nor maximize.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = 0;

using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

// Any name but the first four gets IDC_LABEL3, so a control added to the table needs a line here
// to have an ID of its own.
int ControlId(std::string_view name) {
  if (name == "Command1") return IDC_COMMAND1;
  if (name == "Command2") return IDC_COMMAND2;
  if (name == "Label1") return IDC_LABEL1;
  if (name == "Label2") return IDC_LABEL2;
  return IDC_LABEL3;
}

struct Form2 {
  HWND window = nullptr;
  HFONT font = nullptr;
  std::vector<HWND> controls;  // in the table's order
  UINT dpi = 0;                // the DPI it was last laid out at
};

// The outer size of a window whose client area is this many device pixels.
SIZE OuterSize(int clientWidth, int clientHeight, UINT dpi) {
  // Looked up once, at run time: Windows before 10 version 1607 lacks this function, and a direct
  // import would keep the program from starting there.
  static const auto adjustForDpi = [] {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return reinterpret_cast<AdjustWindowRectExForDpiFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "AdjustWindowRectExForDpi")));
  }();
  RECT r{0, 0, clientWidth, clientHeight};
  // The fallback takes no DPI, so its frame is measured at the system's DPI, not the window's.
  if (adjustForDpi == nullptr || !adjustForDpi(&r, kStyle, FALSE, kExStyle, dpi)) {
    AdjustWindowRectEx(&r, kStyle, FALSE, kExStyle);
  }
  // The adjustment moves left and top below zero. With a frame 3 pixels wide at each side, a
  // client width of 200 gives left -3 and right 203, so 206.
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Sizes the window and places the controls for a DPI, with the message font at it.
// Given a rectangle (the system's suggestion after a DPI change), the window moves there.
void Layout(Form2& form, UINT dpi, const RECT* suggested) {
  const Form2Spec& table = Form2Table();
  LOGFONTW face = MessageFont(dpi);
  HFONT font = CreateFontIndirectW(&face);
  const SIZE outer = OuterSize(Scaled(table.ClientWidth, dpi), Scaled(table.ClientHeight, dpi), dpi);
  if (suggested != nullptr) {
    SetWindowPos(form.window, nullptr, suggested->left, suggested->top, outer.cx, outer.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(form.window, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    const ControlSpec& c = table.Controls[i];
    SetWindowPos(form.controls[i], nullptr, Scaled(c.Left, dpi), Scaled(c.Top, dpi), Scaled(c.Width, dpi),
                 Scaled(c.Height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(form.controls[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  if (form.font != nullptr) DeleteObject(form.font);
  form.font = font;
  form.dpi = dpi;
}

LRESULT CALLBACK Form2Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      break;
    case WM_COMMAND:
      // Command1_Click (OK) and Command2_Click (Cancel) unload the dialog.
      if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == IDC_COMMAND1 || LOWORD(wParam) == IDC_COMMAND2)) {
        DestroyWindow(window);
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      // Any program can post this message, with any DPI and any pointer: it is
      // believed only when the system reports a new DPI for the window, and
      // then the rectangle the system suggests (in this process) places it.
      auto* form = reinterpret_cast<Form2*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (form != nullptr && !form->controls.empty()) {
        const UINT dpi = WindowDpi(window);
        if (dpi != form->dpi) Layout(*form, dpi, reinterpret_cast<const RECT*>(lParam));
      }
      return 0;
    }
    case WM_DESTROY:
      // Form_Unload: the program ends.
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int RunSettingsDialog(HINSTANCE instance) {
  INITCOMMONCONTROLSEX common{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&common);

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = Form2Proc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP));
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  // A class brush may be a system colour's index plus one, which keeps 0 free to mean no brush.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);

  const Form2Spec& table = Form2Table();
  Form2 form;
  const std::wstring caption = Utf16Of(table.Caption);
  // Created hidden and at a default size, since its DPI is known only once it exists; Layout sets
  // the real size before it is shown.
  form.window = CreateWindowExW(kExStyle, kClassName, caption.c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, &form);
  if (form.window == nullptr) return 1;
  for (const ControlSpec& c : table.Controls) {
    const bool button = c.Kind == ControlKind::Button;
    const std::wstring text = Utf16Of(c.Caption);
    // SS_NOPREFIX shows an ampersand in a label as it is, while in a button's caption it marks the
    // access key.
    const DWORD style =
        WS_CHILD | WS_VISIBLE | (button ? DWORD{BS_PUSHBUTTON | WS_TABSTOP} : DWORD{SS_LEFT | SS_NOPREFIX});
    HWND control = CreateWindowExW(0, button ? L"BUTTON" : L"STATIC", text.c_str(), style, 0, 0, 0, 0, form.window,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(c.Name))), instance, nullptr);
    form.controls.push_back(control);
  }
  Layout(form, WindowDpi(form.window), nullptr);
  ShowWindow(form.window, SW_SHOW);
  SetFocus(form.controls.empty() ? form.window : GetDlgItem(form.window, IDC_COMMAND1));

  // Form_Load returns; the program lives in the dialog's handlers until it is closed.
  MSG message;
  // GetMessageW gives 0 for the quit message and -1 for an error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab, Enter and Esc are handled here, and a message so handled must not be dispatched a
    // second time.
    if (IsDialogMessageW(form.window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (form.font != nullptr) DeleteObject(form.font);
  return 0;
}

}  // namespace qs::win32

#include "workbench/win32/form_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "workbench/form/list_rows.h"
#include "workbench/win32/icon.h"

namespace kav::win32 {
namespace {

using engine::ListId;
using form::InputField;
using form::Linkage;
using form::WindowState;

constexpr wchar_t kWindowClass[] = L"VetrixWindow";
constexpr wchar_t kBoxClass[] = L"VetrixBox";  // a box of one colour (the bar)
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// The client area, in twips.
constexpr int kClientWidth = 9255, kClientHeight = 4230;
// The frames' places, which the controls inside them count from.
constexpr POINT kFrame1{120, 120}, kFrame3{4680, 120}, kFrame2{120, 1080};
constexpr COLORREF kJobStatusColour = RGB(0xB0, 0, 0);

std::wstring Wide(std::string_view text) {
  const std::u16string utf16 = Utf16FromCodePage(text);
  return std::wstring(utf16.begin(), utf16.end());
}

std::wstring WindowText(HWND hwnd) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<size_t>(
      GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

COLORREF Colour(const Rgb& rgb) { return RGB(rgb.red, rgb.green, rgb.blue); }

void SetBoxColour(HWND box, COLORREF colour) {
  SetWindowLongPtrW(box, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
  InvalidateRect(box, nullptr, FALSE);
}

// The bar's two boxes paint one colour each, kept in their user data.
LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      HBRUSH brush =
          CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
      RECT all;
      GetClientRect(hwnd, &all);
      FillRect(dc, &all, brush);
      DeleteObject(brush);
      if (GetFocus() == hwnd) DrawFocusRect(dc, &all);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

// The newer calls of user32 that tell the dpi of a window's monitor (Windows
// 10 1607 on), looked up when first needed so that the program still starts
// where they are missing; there every window has the system's dpi.
template <typename Call>
Call User32(const char* name) {
  return reinterpret_cast<Call>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

int DpiOf(HWND window, int system_dpi) {
  static const auto get = User32<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  const int dpi = get != nullptr ? static_cast<int>(get(window)) : 0;
  return dpi > 0 ? dpi : system_dpi;
}

// The outer size of a window whose client area is `client`, at `dpi`.
SIZE FrameFor(SIZE client, int dpi) {
  static const auto adjust =
      User32<BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
  RECT frame{0, 0, client.cx, client.cy};
  if (adjust != nullptr) {
    adjust(&frame, kWindowStyle, FALSE, 0, static_cast<UINT>(dpi));
  } else {
    AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
  }
  return {frame.right - frame.left, frame.bottom - frame.top};
}

void RegisterClasses(WNDPROC window_proc) {
  static const bool registered = [window_proc] {
    WNDCLASSEXW window{};
    window.cbSize = sizeof window;
    window.lpfnWndProc = window_proc;
    window.hInstance = GetModuleHandleW(nullptr);
    window.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window.lpszClassName = kWindowClass;
    RegisterClassExW(&window);
    WNDCLASSEXW box{};
    box.cbSize = sizeof box;
    box.lpfnWndProc = BoxProc;
    box.hInstance = GetModuleHandleW(nullptr);
    box.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    box.lpszClassName = kBoxClass;
    RegisterClassExW(&box);
    return true;
  }();
  (void)registered;
}

}  // namespace

FormWindow::FormWindow() : exit_([] { ExitProcess(0); }) {
  RegisterClasses(&FormWindow::WindowProc);
  HDC screen = GetDC(nullptr);
  dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  if (dpi_ <= 0) dpi_ = 96;
  MakeFonts();

  SIZE frame = FrameFor({Px(kClientWidth), Px(kClientHeight)}, dpi_);
  // The system chooses where the window stands.
  CreateWindowExW(0, kWindowClass, L"KAV Project", kWindowStyle, CW_USEDEFAULT,
                  CW_USEDEFAULT, frame.cx, frame.cy, nullptr, nullptr,
                  GetModuleHandleW(nullptr), this);
  // The monitor it stands on may have a dpi of its own.
  if (const int dpi = DpiOf(hwnd_, dpi_); dpi != dpi_) {
    dpi_ = dpi;
    for (HFONT font : {control_font_, bold_font_, fixed_font_}) DeleteObject(font);
    MakeFonts();
    frame = FrameFor({Px(kClientWidth), Px(kClientHeight)}, dpi_);
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.cx, frame.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  icon_ = MakeCrossingIcon(GetSystemMetrics(SM_CXICON));
  small_icon_ = MakeCrossingIcon(GetSystemMetrics(SM_CXSMICON));
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_));
  MakeControls();
}

FormWindow::~FormWindow() {
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  for (HFONT font : {control_font_, bold_font_, fixed_font_}) DeleteObject(font);
  for (HICON icon : {icon_, small_icon_}) DestroyIcon(icon);
}

int FormWindow::Px(int twips) const { return MulDiv(twips, dpi_, 1440); }

void FormWindow::MakeFonts() {
  // The other controls: MS Sans Serif of 8 points, the face the places of
  // the captions were measured with.
  LOGFONTW face{};
  face.lfHeight = -MulDiv(8, dpi_, 72);
  face.lfWeight = FW_NORMAL;
  face.lfCharSet = DEFAULT_CHARSET;
  face.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  wcscpy(face.lfFaceName, L"MS Sans Serif");
  control_font_ = CreateFontIndirectW(&face);
  face.lfWeight = FW_BOLD;
  bold_font_ = CreateFontIndirectW(&face);
  // Fixedsys: fixed pitch, 9 points, the Central European character set.
  fixed_font_ = CreateFontW(-MulDiv(9, dpi_, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                            EASTEUROPE_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Fixedsys");
  fixed_row_height_ = std::max<int>(1, MetricsOf(fixed_font_).tmHeight);
}

HWND FormWindow::MakeControl(const wchar_t* window_class, int id, const std::string& text,
                             DWORD style, DWORD ex_style, int left, int top, int width,
                             int height, HWND parent) {
  HWND control = CreateWindowExW(
      ex_style, window_class, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, Px(left),
      Px(top), Px(width), Px(height), parent != nullptr ? parent : hwnd_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
      nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(control_font_), FALSE);
  placed_.push_back({control, {left, top, width, height}});
  return control;
}

void FormWindow::MakeControls() {
  // The controls that take the focus, in the order of the Tab key; each
  // starts a group of its own but the second option button.
  constexpr DWORD kTab = WS_TABSTOP | WS_GROUP;
  constexpr DWORD kField = kTab | ES_AUTOHSCROLL;
  constexpr DWORD kList =
      kTab | WS_VSCROLL | LBS_NOTIFY | LBS_NODATA | LBS_OWNERDRAWFIXED;
  fields_[0] = MakeControl(L"EDIT", kFile1, "C:\\", kField, WS_EX_CLIENTEDGE,
                           kFrame1.x + 840, kFrame1.y + 240, 3495, 285);
  fields_[1] = MakeControl(L"EDIT", kFile2, "C:\\", kField, WS_EX_CLIENTEDGE,
                           kFrame1.x + 840, kFrame1.y + 480, 3495, 285);
  fields_[2] = MakeControl(L"EDIT", kDestination, "C:\\", kField, WS_EX_CLIENTEDGE,
                           kFrame3.x + 120, kFrame3.y + 360, 4215, 285);
  HWND seg_list2 = MakeControl(L"LISTBOX", kSegList2, "", kList, WS_EX_CLIENTEDGE,
                               kFrame2.x + 2280, kFrame2.y + 1080, 2055, 510);
  HWND seg_list1 = MakeControl(L"LISTBOX", kSegList1, "", kList, WS_EX_CLIENTEDGE,
                               kFrame2.x + 120, kFrame2.y + 1080, 2055, 510);
  fields_[3] = MakeControl(L"EDIT", kSplitCode, " 255", kField, WS_EX_CLIENTEDGE,
                           kFrame2.x + 1920, kFrame2.y + 360, 495, 285);
  MakeControl(L"BUTTON", kGo, "Go", kTab | BS_PUSHBUTTON, 0, kFrame2.x + 7680,
              kFrame2.y + 240, 1215, 495);
  HWND linkage1 = MakeControl(L"LISTBOX", kLinkage1, "", kList, WS_EX_CLIENTEDGE,
                              kFrame2.x + 4560, kFrame2.y + 1080, 2055, 510);
  bar_frame_ = MakeControl(kBoxClass, kBarFrame, "", kTab, WS_EX_STATICEDGE,
                           kFrame2.x + 120, kFrame2.y + 2640, 8775, 255);
  RECT inside;
  GetClientRect(bar_frame_, &inside);
  // The fill stands at the left edge of the bar's inside, one pixel wide
  // until the job sets a scale: the bar's scale is its inner width in twips.
  bar_fill_ =
      CreateWindowExW(0, kBoxClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 1, inside.bottom,
                      bar_frame_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBarFill)),
                      GetModuleHandleW(nullptr), nullptr);
  bar_ = std::make_unique<BarState>(static_cast<double>(inside.right) * 1440 / dpi_,
                                    1440.0 / dpi_);
  HWND linkage2 = MakeControl(L"LISTBOX", kLinkage2, "", kList, WS_EX_CLIENTEDGE,
                              kFrame2.x + 6720, kFrame2.y + 1080, 2055, 510);
  HWND result =
      MakeControl(ResultBox::RegisterClass(), kResult, "", kTab | WS_VSCROLL,
                  WS_EX_CLIENTEDGE, kFrame2.x + 120, kFrame2.y + 1920, 8775, 615);
  MakeControl(L"BUTTON", kEverything, "Cross everything possible",
              kTab | BS_AUTORADIOBUTTON, 0, kFrame2.x + 2760, kFrame2.y + 360, 2295, 255);
  MakeControl(L"BUTTON", kRandomly, "Cross randomly", BS_AUTORADIOBUTTON, 0,
              kFrame2.x + 5160, kFrame2.y + 360, 2415, 255);
  // Why a job stopped early; beside the result's label, empty otherwise. A
  // long message loses its middle, not its beginning.
  HWND status =
      MakeControl(L"STATIC", kJobStatus, "",
                  SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS | SS_NOTIFY | WS_CLIPSIBLINGS,
                  0, kFrame2.x + 3840, kFrame2.y + 1680, 5055, 255);
  // The whole of a message in a tooltip over the line.
  INITCOMMONCONTROLSEX common{sizeof common, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&common);
  status_tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  TOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;  // understood by every version of the controls
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = hwnd_;
  tool.uId = reinterpret_cast<UINT_PTR>(status);
  tool.lpszText = const_cast<LPWSTR>(L"");
  SendMessageW(status_tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(status_tip_, TTM_SETMAXTIPWIDTH, 0, Px(9015));
  // Labels and frames last, below the controls in the order the window draws
  // them, and each clipped to where no control stands: a label's place that
  // reaches into the control under it does not paint over that control's
  // edge, and a frame draws only its line and caption.
  struct Caption {
    DWORD style;
    const char* text;
    POINT in;
    int left, top, width, height;
  };
  const Caption captions[] = {
      {SS_LEFT, "File 1:", kFrame1, 240, 240, 615, 255},
      {SS_LEFT, "File 2:", kFrame1, 240, 480, 615, 255},
      {SS_LEFT, "Split 'genes' at code:", kFrame2, 240, 360, 1695, 255},
      {SS_LEFT, "Segments of file 1:", kFrame2, 120, 840, 1935, 255},
      {SS_LEFT, "Segments of file 2:", kFrame2, 2280, 840, 1935, 255},
      {SS_LEFT, "Linkage:", kFrame2, 4560, 840, 2295, 255},
      {SS_LEFT, "Result:", kFrame2, 120, 1680, 3615, 255},
      {BS_GROUPBOX, "Source files", {0, 0}, kFrame1.x, kFrame1.y, 4455, 855},
      {BS_GROUPBOX, "Destination file", {0, 0}, kFrame3.x, kFrame3.y, 4455, 855},
      {BS_GROUPBOX, "Process", {0, 0}, kFrame2.x, kFrame2.y, 9015, 3015},
  };
  for (const Caption& c : captions) {
    const bool frame = c.style == BS_GROUPBOX;
    MakeControl(frame ? L"BUTTON" : L"STATIC", -1, c.text,
                c.style | WS_CLIPSIBLINGS | (frame ? 0 : SS_NOPREFIX), 0, c.in.x + c.left,
                c.in.y + c.top, c.width, c.height);
  }

  for (HWND fixed : {seg_list1, seg_list2, linkage1, linkage2}) {
    SendMessageW(fixed, WM_SETFONT, reinterpret_cast<WPARAM>(fixed_font_), FALSE);
  }
  auto design = [](std::vector<std::string> entries) {
    return std::make_shared<form::FixedList>(std::move(entries));
  };
  lists_[static_cast<size_t>(ListId::kSegList1)] =
      std::make_unique<ListBox>(seg_list1, design({"SegList1"}));
  lists_[static_cast<size_t>(ListId::kSegList2)] =
      std::make_unique<ListBox>(seg_list2, design({"SegList2"}));
  lists_[static_cast<size_t>(ListId::kLinkage1)] =
      std::make_unique<ListBox>(linkage1, design({}));
  lists_[static_cast<size_t>(ListId::kLinkage2)] =
      std::make_unique<ListBox>(linkage2, design({}));
  result_ = std::make_unique<ResultBox>(result, fixed_font_);
  ShowBar();
}

void FormWindow::ApplyDpi(int dpi, const RECT* suggested) {
  if (dpi <= 0 || dpi == dpi_) return;
  dpi_ = dpi;
  const HFONT old_fonts[] = {control_font_, bold_font_, fixed_font_};
  MakeFonts();
  auto fixed = [this](HWND hwnd) {
    if (hwnd == result_->hwnd()) return true;
    for (const auto& list : lists_) {
      if (list->hwnd() == hwnd) return true;
    }
    return false;
  };
  for (const Placed& p : placed_) {
    SetWindowPos(p.hwnd, nullptr, Px(p.twips.left), Px(p.twips.top), Px(p.twips.right),
                 Px(p.twips.bottom), SWP_NOZORDER | SWP_NOACTIVATE);
    HFONT font = fixed(p.hwnd) ? fixed_font_ : control_font_;
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i] == p.hwnd && bold_[i]) font = bold_font_;
    }
    SendMessageW(p.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  for (const auto& list : lists_) {
    SendMessageW(list->hwnd(), LB_SETITEMHEIGHT, 0, fixed_row_height_);
  }
  result_->SetFont(fixed_font_);
  if (status_tip_ != nullptr) SendMessageW(status_tip_, TTM_SETMAXTIPWIDTH, 0, Px(9015));
  DrawBar();
  for (HFONT font : old_fonts) DeleteObject(font);
  // Where the system suggests, which keeps the window on the monitor that
  // it moved to.
  if (suggested != nullptr) {
    SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// --- Messages ---

LRESULT CALLBACK FormWindow::WindowProc(HWND hwnd, UINT message, WPARAM wparam,
                                        LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<FormWindow*>(
        reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->Handle(message, wparam, lparam);
}

LRESULT FormWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(lparam)->itemHeight =
          static_cast<UINT>(fixed_row_height_);
      return TRUE;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      for (const auto& list : lists_) {
        if (list && list->hwnd() == item.hwndItem) list->Draw(item, fixed_font_);
      }
      return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
      if (id == kJobStatus) {
        SetTextColor(dc, kJobStatusColour);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      }
      break;
    }
    case WM_DPICHANGED:
      ApplyDpi(HIWORD(wparam), reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_SIZE:
      ++sizes_;
      OnSized();
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      if (destroyed_) destroyed_();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

void FormWindow::OnCommand(int id, int code) {
  switch (id) {
    case kFile1:
    case kFile2:
    case kDestination:
    case kSplitCode:
      if (code == EN_CHANGE) OnFieldEdited(id == kSplitCode ? 3 : id - kFile1);
      break;
    case kEverything:
    case kRandomly:
      if (code == BN_CLICKED) OnOptionClicked(id == kEverything);
      break;
    case kGo:
      if (code == BN_CLICKED && form_ != nullptr) form_->GoClicked();
      break;
    case kLinkage1:
    case kLinkage2:
      if (code == LBN_SELCHANGE && form_ != nullptr) {
        form_->LinkageClicked(id == kLinkage1 ? Linkage::kLinkage1 : Linkage::kLinkage2);
      }
      break;
    default:
      break;
  }
}

void FormWindow::OnFieldEdited(int index) {
  HWND field = fields_[static_cast<size_t>(index)];
  const std::wstring text = WindowText(field);
  // A character that Windows-1250 cannot hold is kept out with a beep (it
  // would become "?", a wildcard in a path); the others stay. Setting the
  // kept text is a change of its own, which reaches the form.
  std::wstring kept;
  DWORD caret = 0;
  SendMessageW(field, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&caret));
  DWORD new_caret = caret;
  for (size_t i = 0; i < text.size(); ++i) {
    if (CodePageByte(static_cast<char16_t>(text[i]))) {
      kept += text[i];
    } else if (i < caret) {
      --new_caret;
    }
  }
  if (kept.size() != text.size()) {
    MessageBeep(MB_OK);
    SetWindowTextW(field, kept.c_str());
    SendMessageW(field, EM_SETSEL, new_caret, new_caret);
    return;
  }
  if (form_ != nullptr) form_->FieldChanged(static_cast<InputField>(index));
}

void FormWindow::OnOptionClicked(bool everything) {
  // A Click when the option becomes selected, by the mouse or the arrow keys.
  HWND button = control(everything ? kEverything : kRandomly);
  if (SendMessageW(button, BM_GETCHECK, 0, 0) != BST_CHECKED || option_ == everything)
    return;
  option_ = everything;
  if (form_ != nullptr) form_->OptionClicked(everything);
}

void FormWindow::OnSized() {
  if (form_ != nullptr) form_->StateChanged();
}

void FormWindow::OnClose() {
  // The Unload: the form unregisters the program and, during a job, ends it
  // here and now.
  if (form_ != nullptr) form_->Unloading();
  DestroyWindow(hwnd_);
}

void FormWindow::PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // For the program's own loop, which ends there.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    if (!TakeDialogMessage(message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

bool FormWindow::TakeDialogMessage(MSG& message) {
  if (hwnd_ == nullptr) return false;
  if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && TabAroundBarFill()) {
    return true;
  }
  return IsDialogMessageW(hwnd_, &message);
}

bool FormWindow::TabAroundBarFill() {
  // The fill is a child of the bar, where the dialog manager's Tab does not
  // go (the bar is no WS_EX_CONTROLPARENT, or the bar's own stop would be
  // lost): its stop, between the bar and the control after it, is kept here.
  const bool back = GetKeyState(VK_SHIFT) < 0;
  HWND focus = GetFocus();
  HWND to = nullptr;
  if (focus == bar_fill_) {
    to = back ? bar_frame_ : GetNextDlgTabItem(hwnd_, bar_frame_, FALSE);
  } else if (focus == bar_frame_) {
    if (!back) to = bar_fill_;
  } else if (back && focus != nullptr && GetParent(focus) == hwnd_ &&
             GetNextDlgTabItem(hwnd_, focus, TRUE) == bar_frame_) {
    to = bar_fill_;
  }
  if (to == nullptr) return false;
  SetFocus(to);
  return true;
}

// --- Fields ---

std::string FormWindow::FieldText(InputField field) const {
  const std::wstring text = WindowText(fields_[static_cast<size_t>(field)]);
  const std::u16string utf16(text.begin(), text.end());
  // The field holds only what the code page can (OnFieldEdited).
  if (auto bytes = TryCodePageFromUtf16(utf16)) return *bytes;
  return CodePageForReading(utf16);
}

void FormWindow::PutFieldText(InputField field, const std::string& text) {
  if (FieldText(field) == text) return;  // no change, no Change event
  // WM_SETTEXT sends EN_CHANGE, which runs the field's handler before this
  // returns.
  HWND edit = fields_[static_cast<size_t>(field)];
  SetWindowTextW(edit, Wide(text).c_str());
  // The caret after the text, where typing goes on: "1" typed into the split
  // code becomes " 1", and a "0" typed next makes " 10".
  const auto end = static_cast<WPARAM>(GetWindowTextLengthW(edit));
  SendMessageW(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
}

void FormWindow::SetFieldBold(InputField field, bool bold) {
  const auto index = static_cast<size_t>(field);
  if (bold_[index] == bold) return;
  bold_[index] = bold;
  SendMessageW(fields_[index], WM_SETFONT,
               reinterpret_cast<WPARAM>(bold ? bold_font_ : control_font_), TRUE);
}

// --- The option buttons ---

bool FormWindow::OptionSelected(bool everything) const { return option_ == everything; }

void FormWindow::SelectOption(bool everything) {
  if (option_ == everything) return;
  // BM_SETCHECK sends no BN_CLICKED: the Click is fired here.
  SendMessageW(control(everything ? kEverything : kRandomly), BM_SETCHECK, BST_CHECKED,
               0);
  SendMessageW(control(everything ? kRandomly : kEverything), BM_SETCHECK, BST_UNCHECKED,
               0);
  option_ = everything;
  if (form_ != nullptr) form_->OptionClicked(everything);
}

// --- The linkage lists ---

HWND FormWindow::linkage(Linkage list) const {
  return lists_[static_cast<size_t>(list == Linkage::kLinkage1 ? ListId::kLinkage1
                                                               : ListId::kLinkage2)]
      ->hwnd();
}

std::optional<int64_t> FormWindow::SelectedRow(Linkage list) const {
  const LRESULT row = SendMessageW(linkage(list), LB_GETCURSEL, 0, 0);
  if (row == LB_ERR) return std::nullopt;
  return static_cast<int64_t>(row);
}

int64_t FormWindow::RowCount(Linkage list) const {
  const LRESULT count = SendMessageW(linkage(list), LB_GETCOUNT, 0, 0);
  return count == LB_ERR ? 0 : static_cast<int64_t>(count);
}

bool FormWindow::RowSelected(Linkage list, int64_t row) const {
  return SendMessageW(linkage(list), LB_GETSEL, static_cast<WPARAM>(row), 0) > 0;
}

void FormWindow::SelectRow(Linkage list, int64_t row) {
  // LB_SETCURSEL scrolls the row into view and sends no LBN_SELCHANGE: the
  // Click is fired here.
  SendMessageW(linkage(list), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  if (form_ != nullptr) form_->LinkageClicked(list);
}

// --- The window ---

WindowState FormWindow::State() const {
  if (hwnd_ == nullptr || !IsWindowVisible(hwnd_)) return hidden_state_;
  if (IsIconic(hwnd_)) return WindowState::kMinimized;
  if (IsZoomed(hwnd_)) return WindowState::kMaximized;
  return WindowState::kNormal;
}

void FormWindow::SetState(WindowState state) {
  if (state == State()) return;
  if (hwnd_ == nullptr || !IsWindowVisible(hwnd_)) {
    // Not shown yet: the window takes the state when it is shown.
    hidden_state_ = state;
    if (form_ != nullptr) form_->StateChanged();
    return;
  }
  const int command = state == WindowState::kMinimized   ? SW_MINIMIZE
                      : state == WindowState::kMaximized ? SW_MAXIMIZE
                                                         : SW_RESTORE;
  ::ShowWindow(hwnd_, command);  // WM_SIZE fires the Resize
}

void FormWindow::PutCaption(const std::string& caption) {
  SetWindowTextW(hwnd_, Wide(caption).c_str());
}

void FormWindow::ShowWindow() {
  const int before = sizes_;
  ::ShowWindow(hwnd_, hidden_state_ == WindowState::kMaximized   ? SW_SHOWMAXIMIZED
                      : hidden_state_ == WindowState::kMinimized ? SW_SHOWMINIMIZED
                                                                 : SW_SHOWNORMAL);
  // The first showing is a Resize, whether or not the system sent one.
  if (sizes_ == before) OnSized();
  // As a form does, the first control in the Tab order has the focus.
  if (GetFocus() == nullptr || GetFocus() == hwnd_) SetFocus(fields_[0]);
  UpdateWindow(hwnd_);
  PumpMessages();
}

void FormWindow::ShowAsStored() {
  if (hwnd_ == nullptr || IsWindowVisible(hwnd_)) return;
  ShowWindow();
}

void FormWindow::ShowJobStatus(const std::string& text) {
  std::wstring wide = Wide(text);
  SetWindowTextW(control(kJobStatus), wide.c_str());
  TOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = hwnd_;
  tool.uId = reinterpret_cast<UINT_PTR>(control(kJobStatus));
  tool.lpszText = wide.data();
  if (status_tip_ != nullptr) {
    SendMessageW(status_tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

// --- A running job's display ---

void FormWindow::AttachList(ListId id, std::shared_ptr<const engine::ListView> list) {
  list_box(id).Attach(std::move(list));
}

void FormWindow::EntryInserted(ListId id, int64_t position) {
  list_box(id).NoteInserted(position);
}

void FormWindow::EntryRemoved(ListId id, int64_t position) {
  list_box(id).NoteRemoved(position);
}

void FormWindow::FollowResult(std::shared_ptr<const engine::ByteString> result) {
  result_->Follow(std::move(result));
}

void FormWindow::ResultAppended(std::string_view bytes) { result_->Append(bytes); }

void FormWindow::ResultOverwritten(int64_t position, std::string_view bytes) {
  result_->Overwrite(position, bytes);
}

void FormWindow::ResultShown(std::string_view text) { result_->SetBytes(text); }

void FormWindow::BarScale(double total) { bar_->SetScale(total); }

void FormWindow::BarFill(double done) { bar_->SetFill(done); }

void FormWindow::ShowBar() {
  if (bar_->TakeChange()) DrawBar();
}

void FormWindow::DrawBar() {
  RECT inside;
  GetClientRect(bar_frame_, &inside);
  const int width = static_cast<int>(std::lround(bar_->Share() * inside.right));
  const BarColours colours = bar_->Colours();
  // Most reports move the fill by less than a pixel: then nothing is drawn.
  const DrawnBar drawn{width, inside.bottom, Colour(colours.fill), Colour(colours.bar)};
  if (drawn == drawn_bar_) return;
  // The fill changes size: both boxes take the colours of its new width.
  MoveWindow(bar_fill_, 0, 0, width, inside.bottom, TRUE);
  if (drawn.fill != drawn_bar_.fill) SetBoxColour(bar_fill_, drawn.fill);
  if (drawn.bar != drawn_bar_.bar) SetBoxColour(bar_frame_, drawn.bar);
  drawn_bar_ = drawn;
}

void FormWindow::Publish(bool lists) {
  if (lists) {
    for (const auto& list : lists_) list->Publish();
  }
  result_->Refresh();
  ShowBar();
}

void FormWindow::ShowChanges(bool lists) { Publish(lists); }

void FormWindow::RunEvents(bool lists) {
  // A list box under Wine takes milliseconds to take a new count of a few
  // hundred thousand rows: during a job the lists catch up one at a time,
  // so that no pass of the events holds the window up for long.
  if (lists) PublishNextList();
  Publish(/*lists=*/false);
  PumpMessages();
}

void FormWindow::PublishNextList() {
  for (size_t i = 0; i < lists_.size(); ++i) {
    ListBox& list = *lists_[(next_list_ + i) % lists_.size()];
    if (!list.changed()) continue;
    list.Publish();
    next_list_ = (next_list_ + i + 1) % lists_.size();
    return;
  }
}

void FormWindow::JobEnded() { bar_->EndPass(); }

void FormWindow::ExitProgram() { exit_(); }

}  // namespace kav::win32

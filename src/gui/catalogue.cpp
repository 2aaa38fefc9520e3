/*
 * Runs a Tcl script that switches msgcat to Vietnamese and registers a translation for each listed
 * text. The entries are set inside namespace ::tk because msgcat looks texts up in the calling
 * namespace and its parents, and Tk's dialogs call it from there. A key must match Tk's text to
 * the character: "Ok" and "OK" are separate entries, and so are the one-space and two-space forms
 * of "does not exist". A text without an entry appears in English. In a translation "&" picks the
 * Alt letter anew, so "Hiện các thư mục ẩ&n" underlines the n.
 */
#include "gui/catalogue.h"

namespace rc::gui {

namespace {

// Keys are Tk's English texts exactly as its dialog scripts pass them to
// msgcat ("&" marks the letter underlined for the Alt key).
const char* const kCatalogue = R"TCL(
package require msgcat
::msgcat::mclocale vi
namespace eval ::tk {
    ::msgcat::mcset vi "&Abort" "&Ngừng"
    ::msgcat::mcset vi "&About..." "&Giới thiệu..."
    ::msgcat::mcset vi "All Files" "Tất cả các tệp"
    ::msgcat::mcset vi "Application Error" "Lỗi ứng dụng"
    ::msgcat::mcset vi "&Apply" "&Áp dụng"
    ::msgcat::mcset vi "Bold" "Đậm"
    ::msgcat::mcset vi "Bold Italic" "Đậm nghiêng"
    ::msgcat::mcset vi "&Blue" "&Lam"
    ::msgcat::mcset vi "Cancel" "Hủy"
    ::msgcat::mcset vi "&Cancel" "&Hủy"
    ::msgcat::mcset vi "Cannot change to the directory \"%1\$s\".\nPermission denied." "Không vào được thư mục \"%1\$s\".\nKhông có quyền truy cập."
    ::msgcat::mcset vi "Choose Directory" "Chọn thư mục"
    ::msgcat::mcset vi "Cl&ear" "&Xóa"
    ::msgcat::mcset vi "Color" "Màu"
    ::msgcat::mcset vi "Details >>" "Chi tiết >>"
    ::msgcat::mcset vi "Directory \"%1\$s\" does not exist." "Thư mục \"%1\$s\" không tồn tại."
    ::msgcat::mcset vi "&Directory:" "Thư &mục:"
    ::msgcat::mcset vi "Effects" "Hiệu ứng"
    ::msgcat::mcset vi "Error: %1\$s" "Lỗi: %1\$s"
    ::msgcat::mcset vi "File \"%1\$s\" already exists.\nDo you want to overwrite it?" "Tệp \"%1\$s\" đã có.\nBạn có muốn ghi đè lên tệp đó không?"
    ::msgcat::mcset vi "File \"%1\$s\" already exists.\n\n" "Tệp \"%1\$s\" đã có.\n\n"
    ::msgcat::mcset vi "File \"%1\$s\" does not exist." "Tệp \"%1\$s\" không tồn tại."
    ::msgcat::mcset vi "File \"%1\$s\"  does not exist." "Tệp \"%1\$s\" không tồn tại."
    ::msgcat::mcset vi "File &name:" "&Tên tệp:"
    ::msgcat::mcset vi "File &names:" "&Tên các tệp:"
    ::msgcat::mcset vi "Files of &type:" "&Loại tệp:"
    ::msgcat::mcset vi "Fi&les:" "&Các tệp:"
    ::msgcat::mcset vi "&Filter" "&Lọc"
    ::msgcat::mcset vi "Fil&ter:" "Bộ &lọc:"
    ::msgcat::mcset vi "Font" "Phông chữ"
    ::msgcat::mcset vi "&Font:" "&Phông chữ:"
    ::msgcat::mcset vi "Font st&yle:" "&Kiểu chữ:"
    ::msgcat::mcset vi "&Green" "Lụ&c"
    ::msgcat::mcset vi "&Ignore" "&Bỏ qua"
    ::msgcat::mcset vi "Invalid file name \"%1\$s\"." "Tên tệp \"%1\$s\" không hợp lệ."
    ::msgcat::mcset vi "Italic" "Nghiêng"
    ::msgcat::mcset vi "&No" "&Không"
    ::msgcat::mcset vi "&OK" "&OK"
    ::msgcat::mcset vi "OK" "OK"
    ::msgcat::mcset vi "Ok" "OK"
    ::msgcat::mcset vi "Open" "Mở"
    ::msgcat::mcset vi "&Open" "&Mở"
    ::msgcat::mcset vi "Open Multiple Files" "Mở nhiều tệp"
    ::msgcat::mcset vi "&Red" "Đ&ỏ"
    ::msgcat::mcset vi "Regular" "Thường"
    ::msgcat::mcset vi "Replace existing file?" "Thay tệp đã có?"
    ::msgcat::mcset vi "&Retry" "&Thử lại"
    ::msgcat::mcset vi "Sample" "Mẫu"
    ::msgcat::mcset vi "&Save" "&Lưu"
    ::msgcat::mcset vi "Save As" "Lưu thành"
    ::msgcat::mcset vi "&Selection:" "&Đã chọn:"
    ::msgcat::mcset vi "&Size:" "&Cỡ chữ:"
    ::msgcat::mcset vi "Show &Hidden Directories" "Hiện các thư mục ẩ&n"
    ::msgcat::mcset vi "Show &Hidden Files and Directories" "Hiện các tệp và thư mục ẩ&n"
    ::msgcat::mcset vi "Skip Messages" "Bỏ qua các thông báo"
    ::msgcat::mcset vi "Stri&keout" "&Gạch ngang"
    ::msgcat::mcset vi "Text Files" "Tệp văn bản"
    ::msgcat::mcset vi "&Underline" "Gạch &dưới"
    ::msgcat::mcset vi "&Yes" "&Có"
}
)TCL";

}  // namespace

// The raw string reaches Tcl with its backslashes, and Tcl resolves them: in a quoted word \n
// becomes a line break, \" a quote and \$ a plain dollar, so "Error: %1\$s" is stored as Error:
// %1$s, whose %1$s is filled with the first argument at lookup. An unescaped dollar would be read
// as a variable. The locale and the texts belong to this interpreter, so load them into it before
// its first dialog opens.
void load_vietnamese_catalogue(Interp& tk) { tk.eval_script(kCatalogue); }

}  // namespace rc::gui

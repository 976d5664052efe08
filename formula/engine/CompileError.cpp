/*
 * Keeps one process-wide queue of formula errors and maps error codes to Chinese messages. An
 * added error is stored and counted first, then its address is sent to the registered window; the
 * indexed getter hands out addresses in the same queue. Those pointers end when the queue is
 * cleared. Clearing leaves the registered window in place, so the next compilation reports to it
 * again.
 */
#include "formula/engine/CompileError.h"

#include <deque>

#include "formula/engine/HostWindow.h"

namespace {

// A deque keeps every queued record at its address while more are added.
std::deque<CompileError> g_errors;
// Asked before every step of a parse; kept apart from the deque's own size.
int g_errorCount = 0;
HWND g_errorWindow = nullptr;

}  // namespace

void AddCompileError(const CompileError& error)
{
    // The record is queued first so the window receives a pointer that stays
    // valid until the next clear.
    g_errors.push_back(error);
    // The count mirrors the queue's size, so whatever changes the queue must update both, as the
    // clear does.
    g_errorCount = static_cast<int>(g_errors.size());
    // The handle is tested at each send because the window may have been destroyed since it was
    // registered; the error stays queued either way.
    if (g_errorWindow && EngineIsWindow(g_errorWindow))
        EngineSendMessage(g_errorWindow, kCompileErrorMessage, 0, reinterpret_cast<LPARAM>(&g_errors.back()));
}

void AddCompileError(int code, int start, int end, const CString& message, const CString& detail)
{
    AddCompileError(CompileError{code, start, end, message, detail});
}

void ClearCompileErrors()
{
    g_errors.clear();
    g_errorCount = 0;
}

int GetCompileErrorCount()
{
    return g_errorCount;
}

const CompileError* GetCompileError(int i)
{
    // The signed test comes before the cast, so -1 is refused instead of turning into a huge
    // index. With three errors queued, 0 to 2 succeed.
    if (i < 0 || i >= static_cast<int>(g_errors.size()))
        return nullptr;
    return &g_errors[static_cast<size_t>(i)];
}

void SetCompileErrorWindow(HWND window)
{
    // A null handle turns the sending off while errors go on being queued.
    g_errorWindow = window;
}

HWND GetCompileErrorWindow()
{
    return g_errorWindow;
}

// A code without a case here, such as -1000 or -1020, gives an empty text.
CString FormulaErrorText(int code)
{
    switch (code) {
    case -1001: return "被 0 除";
    case -1002: return "未知错误";
    case -1003: return "变量未定义";
    case -1004: return "log 参数错";
    case -1005: return "变量已经存在";
    case -1006: return "函数已经存在";
    case -1007: return "操作单元复制失败";
    case -1008: return "无效变量";
    case -1009: return "函数不存在";
    case -1010: return "变量不存在";
    case -1011: return "操作符错误";
    case -1012: return "函数参数错误";
    case -1013: return "不能识别的字符";
    case -1014: return "+加号右边错误";
    case -1015: return "-减号右边错误";
    case -1016: return "+乘号右边错误";
    case -1017: return "-除号右边错误";
    case -1018: return "^乘方右边错误";
    case -1019: return "(左括号错误";
    case -1021: return ")右括号错误";
    case -1022: return "| |绝对值左边错误";
    case -1023: return "| |绝对值右边错误";
    case -1024: return "逻辑操作符右边错误(< > = == >= <= <> !=)";
    case -1025: return "逗号右边错误";
    case -1026: return "or || 逻辑或右边错误";
    case -1027: return "and && 逻辑并且右边错误";
    case -1028: return ":=赋值表达式右边错误";
    case -1029: return ":绘图操作符右边错误";
    case -1030: return "!取反右边错误";
    case -1031: return "标识符已经存在";
    case -1032: return "标识符未定义";
    case -1033: return "注释错误/**/ //";
    case -1034: return "至少需要一个表达式";
    case -1035: return "至少需要一个绘图表达式";
    case -1036: return "缺少引用符号";
    case -1037: return "缺少引用参数";
    case -1038: return "不能识别的周期";
    default: return CString();
    }
}

// WinCpTranslateString: texts between the PM layer's code page 850 and the
// host's UTF-8 (file names, the print system's names).
#include <cstring>
#include <string>

#include "codepage.h"
#include "pm/pmwin.h"

extern "C" BOOL WinCpTranslateString(HAB, ULONG cpSrc, PCSZ pszSrc, ULONG cpDst, ULONG cbDest, PSZ pchDest) {
    if (!pszSrc || !pchDest || cbDest == 0) return FALSE;
    if ((cpSrc != 850 && cpSrc != 1208) || (cpDst != 850 && cpDst != 1208)) return FALSE;
    std::string_view src(pszSrc);
    std::string out;
    if (cpSrc == cpDst) {
        out = src;
    } else if (cpSrc == 850) {
        out = pm::cp850::ToUtf8(src);
    } else {
        // Valid sequences convert; a byte that starts none is already a
        // code page 850 byte, as the editing control reads such texts.
        for (size_t i = 0; i < src.size();) {
            char32_t cp;
            int n = pm::cp850::DecodeUtf8(src, i, &cp);
            if (n == 0) {
                out.push_back(src[i++]);
                continue;
            }
            int b = pm::cp850::FromUnicode(cp);
            out.push_back(b < 0 ? '?' : char(b));
            i += size_t(n);
        }
    }
    if (out.size() + 1 > cbDest) {
        pchDest[0] = 0;
        return FALSE;
    }
    memcpy(pchDest, out.c_str(), out.size() + 1);
    return TRUE;
}

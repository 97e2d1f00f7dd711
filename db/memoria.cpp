#include "db/memoria.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#endif

namespace {

#if defined(__linux__) && defined(__GLIBC__)
constexpr int ReservaHeap = 64 << 20;
// Only a heap this much larger than what is in use gives memory back: a
// shrunk heap that grows again gets small pages.
constexpr int LimiteDevolucao = 128 << 20;
// The largest glibc takes; blocks above it stay in mappings of their own.
constexpr int LimiteMapeamento = 32 << 20;
constexpr std::uintptr_t PaginaGrande = std::uintptr_t(2) << 20;
#endif

} // namespace

void prepararMemoriaDoProcesso()
{
#if defined(__linux__) && defined(__GLIBC__)
    static bool preparado = false;
    if (preparado)
        return;
    preparado = true;
    if (mallopt(M_MMAP_THRESHOLD, LimiteMapeamento) == 0 || mallopt(M_TRIM_THRESHOLD, LimiteDevolucao) == 0
        || mallopt(M_TOP_PAD, ReservaHeap) == 0)
        return;
    // One block larger than the heap's free top makes it grow by the
    // reserve; the block is given back at once (volatile: the pair must not
    // be elided).
    auto* const antes = static_cast<char*>(sbrk(0));
    void* volatile bloco = std::malloc(mallinfo2().keepcost + (1 << 20));
    auto* const depois = static_cast<char*>(sbrk(0));
    std::free(bloco);
    if (antes == reinterpret_cast<char*>(-1) || depois <= antes)
        return; // the heap is not grown with brk here
    const std::uintptr_t inicio = (reinterpret_cast<std::uintptr_t>(antes) + PaginaGrande - 1) & ~(PaginaGrande - 1);
    const auto fim = reinterpret_cast<std::uintptr_t>(depois);
    if (fim > inicio)
        madvise(reinterpret_cast<void*>(inicio), fim - inicio, MADV_HUGEPAGE); // speed only: a refusal changes nothing
#endif
}

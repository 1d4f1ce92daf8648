// Builds a hot loop twice, for the plain instruction set and for the wider
// vector unit, with the choice made once at load time. Only where the
// loader supports it (ELF on x86-64 with GCC); elsewhere the one plain
// build. The clones do the same operations in the same order, and neither
// fuses multiplies into adds ("avx2" brings no FMA), so their results are
// identical.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__ELF__) && defined(__x86_64__)
#define TSY_VECTOR_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define TSY_VECTOR_CLONES
#endif

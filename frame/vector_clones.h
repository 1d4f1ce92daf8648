// Builds a hot loop twice, for the plain instruction set and for the wider
// vector unit, with the choice made once at load time. Only where the
// loader supports it (ELF on x86-64 with GCC); elsewhere the one plain
// build. The clones do the same operations in the same order, and neither
// fuses multiplies into adds ("avx2" brings no FMA), so their results are
// identical.
//
// Where a loop wants a different shape per instruction set (a vector
// width, say), it is written as versions of one function instead: each
// version marked with its target ("avx512f", "avx2") and the plain one
// with TSY_TARGET_DEFAULT; the versions exist only where
// TSY_TARGET_VERSIONS is 1, the plain one everywhere. The targets that
// bring FMA ("avx512f") cannot fuse either, since the build never
// contracts a product and a sum.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__ELF__) && defined(__x86_64__)
#define TSY_VECTOR_CLONES [[gnu::target_clones("avx2", "default")]]
#define TSY_TARGET_VERSIONS 1
#define TSY_TARGET_DEFAULT [[gnu::target("default")]]
#else
#define TSY_VECTOR_CLONES
#define TSY_TARGET_VERSIONS 0
#define TSY_TARGET_DEFAULT
#endif

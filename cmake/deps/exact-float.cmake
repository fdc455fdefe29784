# Floating-point results are part of the engine's output, and the AVX2 and
# AVX-512 copies of the pixel loops must give the bytes of the plain ones:
# never fuse a multiply and an add into one rounding.
target_compile_options(morvane_objects PRIVATE -ffp-contract=off)

// The bypass port (lv2:enabled): at 0 the output fades to the input and is then the input bit
// for bit, from the first sample when the port starts at 0; the engine goes on meanwhile, so
// switching back fades into the reverb an instance that was never bypassed plays.

// Gives the precompiled test headers a target to be built in.

// The translation unit the shared test precompiled header is built from.

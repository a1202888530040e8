/* The version entry that the host's build tools add to every plug-in. */
const char *mexVersion(void);

const char *mexVersion(void) { return "MATLAB R14 native"; }

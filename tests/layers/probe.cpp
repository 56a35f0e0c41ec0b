// Stands in a layer's place and includes one header of another; whether it builds shows whether
// the layer can see that header.
#include PROBE_HEADER

// Runs before everything in pelmora.js, the asset package's loader included. Under node
// the loader reads pelmora.data relative to the working folder; this points it (and the
// wasm) at the folder of pelmora.js, so it runs from anywhere. Pages are left alone.
var Module = typeof Module !== 'undefined' ? Module : {};
if (typeof process === 'object' && process.versions && process.versions.node && !Module['locateFile']) {
  Module['locateFile'] = function (path, prefix) { return (prefix || __dirname + '/') + path; };
}

// Mounts the game's data folder, /data, before main runs. In a browser it is kept in
// IndexedDB and loaded first, so the game starts on what the last visit saved; under
// node (no IndexedDB) it is plain memory. The game syncs it back after its writes.
(function () {
  var pre = Module['preRun'];
  Module['preRun'] = typeof pre === 'function' ? [pre] : (pre || []);
  Module['preRun'].unshift(function () {
    FS.mkdir('/data');
    if (ENVIRONMENT_IS_NODE || typeof indexedDB === 'undefined') return;
    FS.mount(IDBFS, {}, '/data');
    addRunDependency('pelmora-data');
    FS.syncfs(true, function (err) {
      // An unreadable store starts the game empty rather than not at all.
      if (err) (Module['printErr'] || console.error)('pelmora: saved data could not be loaded: ' + err);
      removeRunDependency('pelmora-data');
    });
  });
})();

function build_pointer(outputFolder)
%BUILD_POINTER Builds the MATLAB class "pointer" with MATLAB's own mex.
%   build_pointer() puts the class folder @pointer beside this script;
%   build_pointer(outputFolder) puts it into outputFolder/@pointer.
%   Add the folder that holds @pointer to the MATLAB path to use the class.
%
%   The record of live boxes and targets that the eight methods share is a
%   plain C library without any MATLAB API; it is built with the system C
%   compiler and placed beside the methods, which find it through RPATH
%   $ORIGIN. Needs 64-bit Linux and a MATLAB whose mex supports -R2017b
%   (64-bit sizes with the separate-complex API).

here = fileparts(mfilename('fullpath'));
if nargin < 1
    outputFolder = here;
end
classFolder = fullfile(outputFolder, '@pointer');
if ~exist(classFolder, 'dir')
    mkdir(classFolder);
end

record = fullfile(classFolder, 'libpointer_record.so');
command = sprintf(['cc -std=c99 -O2 -fPIC -shared ' ...
    '-Wl,-soname,libpointer_record.so -o "%s" "%s"'], ...
    record, fullfile(here, 'pointer_record.c'));
if system(command) ~= 0
    error('build_pointer:record', 'Could not build %s', record);
end

methods = {'pointer', 'ref', 'put', 'struct', 'copy', 'free', 'eq', 'ne'};
for k = 1:numel(methods)
    mex('-R2017b', '-outdir', classFolder, '-output', methods{k}, ...
        ['-I' here], ['-L' classFolder], '-lpointer_record', ...
        'LDFLAGS=$LDFLAGS -Wl,--disable-new-dtags,-rpath,\$ORIGIN', ...
        fullfile(here, [methods{k} '.c']), ...
        fullfile(here, 'utils.c'), fullfile(here, 'compare_keys.c'));
end
end
